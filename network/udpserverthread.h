#ifndef UDPSERVERTHREAD_H
#define UDPSERVERTHREAD_H

// The discovery responder. LAN clients send any datagram to port 18187; it
// is answered by a PanelInfo datagram to the IPv4 broadcast address on port
// 8687, not to the sender. What the datagram holds is never read.
//
// A reply goes out at most once per kMinReplyIntervalMs: datagrams that
// arrive sooner after a reply share one reply at the end of the interval.
// Every datagram is thus followed by a reply sent after it came, while a
// flood neither queues up behind itself nor makes the panel a steady
// broadcast source.
//
// Despite its name it is no thread: UDPServer moves it into the UDP thread,
// where run() opens the socket and the thread's event loop serves it. From
// there it reads the registration flags from the settings store at each
// reply, and the device identity (and, without an address on "wlan0", the
// address) from the Wi-Fi manager; both guard what they share. The identity
// costs a wpa_cli run, so it is read once and kept until the Wi-Fi state
// changes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTENetworkManager;
class QTimer;
class QUdpSocket;
class ReadWriteConfig;

class UDPServerThread : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kListenPort = 18187;
    static constexpr quint16 kReplyPort = 8687;
    static constexpr int kMinReplyIntervalMs = 200;
    // Datagrams read in one go before the event loop gets its turn.
    static constexpr int kDatagramsPerTurn = 256;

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
    void sendReply();
    // The kept identity, read when there is none.
    QString deviceIdentity();
    void onWifiStatus(const QString &status);

    QUdpSocket *mUdpSocket = nullptr;
    ReadWriteConfig *mConfig;
    QTENetworkManager *mNetManager;
    QTimer *mReplyTimer = nullptr;
    QElapsedTimer mLastReply;
    QString mIdentity;
    QString mWifiStatus;
};

#endif // UDPSERVERTHREAD_H
