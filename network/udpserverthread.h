#ifndef UDPSERVERTHREAD_H
#define UDPSERVERTHREAD_H

// The discovery responder. LAN clients send any datagram to port 18187; each
// one is answered by one PanelInfo datagram to the IPv4 broadcast address on
// port 8687, not to the sender. What the datagram holds is never read.
//
// Despite its name it is no thread: UDPServer moves it into the UDP thread,
// where run() opens the socket and the thread's event loop serves it. From
// there it reads the registration flags from the settings store and the
// device identity (and, without an address on "wlan0", the address) from
// the Wi-Fi manager; both guard what they share.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTENetworkManager;
class QUdpSocket;
class ReadWriteConfig;

class UDPServerThread : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kListenPort = 18187;
    static constexpr quint16 kReplyPort = 8687;
    static constexpr const char *kInterface = "wlan0";

    explicit UDPServerThread(QObject *parent = nullptr);

    // The last IPv4 address of "wlan0"; without one, the Wi-Fi manager's.
    QString getIp();
    // The reply: PanelInfo as compact JSON, UTF-8.
    QByteArray doCreateJson();

public slots:
    // Binds port 18187 of every IPv4 address, shared with other sockets.
    void run();
    void onServerProcessPengingDatagram();

private:
    QUdpSocket *mUdpSocket = nullptr;
    ReadWriteConfig *mConfig;
    QTENetworkManager *mNetManager;
};

#endif // UDPSERVERTHREAD_H
