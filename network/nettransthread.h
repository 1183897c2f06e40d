#ifndef NETTRANSTHREAD_H
#define NETTRANSTHREAD_H

// One LAN transfer object: it owns the client sockets of one LAN transfer
// thread, adopts the descriptors the engine names it for, hands every
// received byte to its session worker with the client it came from, writes
// the worker's frames to the right socket and cleans up connections that
// close or fail. It moves raw bytes and knows nothing of the LAN frame.
//
// Threads: the object, its sockets and all its slots belong to its transfer
// thread. The engine reads CurrentClients and calls reserveClient from the
// GUI thread; both take the client mutex, which is never held while a signal
// is emitted, a socket is written or the rubbish-can mutex is taken.

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>

#include <atomic>

class QTcpSocket;

class netTransThread : public QObject
{
    Q_OBJECT
public:
    // Closed sockets kept before the oldest is deleted; clamped into 16 to
    // 65536 each time it is used.
    static int RUBBISH_CAN_SIZE;
    // TCP keepalive on every client socket: a phone that left the network
    // frees its slot after about idle + interval x probes seconds.
    static constexpr int kKeepAliveIdleS = 60;
    static constexpr int kKeepAliveIntervalS = 10;
    static constexpr int kKeepAliveProbes = 3;
    // A client that leaves more than this unsent in the panel is aborted.
    static constexpr qint64 kDefaultMaxUnsentBytes = 8 * 1024 * 1024;

    netTransThread();
    ~netTransThread() override;

    // Connected clients, plus the ones the engine has chosen this object for
    // and that it has not adopted yet.
    int CurrentClients();
    // Counts a client the engine has just chosen this object for, so that
    // arrivals back to back spread over the pool.
    void reserveClient();
    void SetSSLConnection(bool tls) { mTls = tls; }
    void setMaxUnsentBytes(qint64 bytes) { mMaxUnsentBytes.store(bytes); }
    void push_to_rabish_can(QObject *object);
    int rubbishCount();

public slots:
    // Adopts the descriptor when threadid names this object.
    void incomingConnection(QObject *threadid, qintptr socketDescriptor);
    void Senddata(QObject *client, const QByteArray &data);
    // The session worker gave up on this client (a bound was broken): the
    // connection is dropped at once.
    void dropClient(QObject *client);

signals:
    void evt_AddSendData(QObject *client, const QByteArray &adata);
    void evt_NewClientConnected(QObject *client, qulonglong extraData);
    void evt_ClientDisconnected(QObject *client, qulonglong extraData);
    void evt_SocketError(QObject *senderSock, QAbstractSocket::SocketError socketError,
                         qulonglong extraData);
    void evt_Data_transferred(QObject *client, qlonglong written, qulonglong extraData);

protected slots:
    void new_data_recieved();
    void client_closed();
    void displayError(QAbstractSocket::SocketError socketError);
    void some_data_sended(qlonglong written);

private:
    // The sending socket when it is a client of this object, else null.
    QTcpSocket *clientOf(QObject *sender);
    bool isClient(QObject *client);
    // Disconnects the socket from this object and takes it out of the client
    // set; false when it was not a client any more.
    bool detach(QTcpSocket *socket);
    // Aborts a client this object gave up on, after detach.
    void abortClient(QTcpSocket *socket);
    static void setKeepAlive(QTcpSocket *socket);
    static QString clientNumber(QObject *client);

    QMutex mClientLock;
    QSet<QObject *> mClients;
    int mReserved = 0; // guarded by mClientLock
    bool mTls = false;
    std::atomic<qint64> mMaxUnsentBytes{kDefaultMaxUnsentBytes};

    QMutex mRubbishLock;
    QList<QObject *> mRubbish; // oldest first
    QSet<QObject *> mRubbishSet;
};

#endif // NETTRANSTHREAD_H
