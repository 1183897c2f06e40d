#ifndef NETLISTENTHREAD_H
#define NETLISTENTHREAD_H

// One LAN listener: it lives in a thread of its own (the listener thread),
// owns the server socket and relays every accepted descriptor to the engine.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>

class TcpServer;

class netListenThread : public QObject
{
    Q_OBJECT
public:
    // Accepting pauses this long after the server failed to accept, e.g.
    // when the process ran out of descriptors, then starts again.
    static constexpr int kAcceptPauseMs = 1000;

    netListenThread(const QString &id, const QHostAddress &address, quint16 port,
                    QObject *parent = nullptr);

    // The port the server listens on once listening has started (the given
    // port, or the one the system chose for port 0); 0 before or after a
    // failure. Readable from any thread.
    quint16 listeningPort() const { return mListeningPort.load(); }

public slots:
    void startListen(const QString &id);

signals:
    void evt_Message(QObject *pSource, const QString &text);
    void evt_ListenClosed(const QString &id);
    void evt_NewClientArrived(qintptr socketDescriptor);

private slots:
    void onAcceptError(QAbstractSocket::SocketError socketError);

private:
    TcpServer *mServer = nullptr;
    QString mId;
    QHostAddress mAddress;
    quint16 mPort;
    std::atomic<quint16> mListeningPort{0};
};

#endif // NETLISTENTHREAD_H
