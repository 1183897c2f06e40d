#ifndef NETTRANSTHREAD_H
#define NETTRANSTHREAD_H

// One LAN transfer object: it owns the client sockets of one LAN transfer
// thread, adopts the descriptors the engine names it for, hands every
// received byte to its session worker with the client it came from, writes
// the worker's frames to the right socket and cleans up connections that
// close or fail. It moves raw bytes and knows nothing of the LAN frame.
//
// Every client carries its address group (its IPv4 address, or the /64 of
// its IPv6 address), whether it has completed a frame and the time it was
// last active (adopted, a frame completed, a download moving on). A client
// idle for the idle time is closed, and the engine may close a client to
// make room for a new one.
//
// A client's bytes are read only as far as the service's budget lets them in
// (see LanBudget): while the largest frame of its input waits unparsed, while
// its replies wait unread, or while it holds the most of a spent budget, the
// bytes wait in the kernel, which holds the client back.
//
// Threads: the object, its sockets and all its slots belong to its transfer
// thread. The engine reads CurrentClients and places, and calls
// reserveClient and evictClient from the GUI
// thread, the paired worker calls markActive from its own; all of them take
// the client mutex, which is never held while a signal is emitted, a socket
// is written or the rubbish-can mutex is taken.

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>

#include "network/lanbudget.h"

class QTcpSocket;
class QTimer;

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
    // A client whose socket holds more than this that the kernel has not
    // taken yet is aborted.
    static constexpr qint64 kDefaultMaxUnsentBytes = 8 * 1024 * 1024;
    // A client that has been idle this long is closed.
    static constexpr int kDefaultIdleTimeoutMs = 60 * 1000;
    // How often a client whose input waits unread is looked at: the socket
    // reads nothing while its buffer is full, so it does not see the client
    // leave.
    static constexpr int kWaitingCheckMs = 250;
    // Received bytes a client socket holds before the kernel holds the rest.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // A place the engine counts when it chooses whom a new client replaces.
    struct Place
    {
        // Null for a client the engine has chosen this object for and that
        // it has not adopted yet: it counts, but can't be closed.
        QObject *client = nullptr;
        QHostAddress group;
        bool framed = false;
        qint64 lastActiveMs = 0;
        // Bytes in the kernel on their way to the client.
        bool sending = false;
    };

    netTransThread();
    ~netTransThread() override;

    // Connected clients, plus the ones the engine has chosen this object for
    // and that it has not adopted yet.
    int CurrentClients();
    // Counts a client the engine has just chosen this object for, so that
    // arrivals back to back spread over the pool, with its address group.
    void reserveClient(qintptr socketDescriptor, const QHostAddress &group);
    // Every client, connected or reserved.
    QList<Place> places();
    // Closes a client to make room for a new one; false when it is no
    // client any more. Any thread.
    bool evictClient(QObject *client, const QString &why);
    void SetSSLConnection(bool tls) { mTls = tls; }
    // The budget this object's clients count against, shared with the other
    // transfer objects and the workers; set before the object moves to its
    // thread. A budget of its own until then.
    void setBudget(const std::shared_ptr<LanBudget> &budget) { mBudget = budget; }
    // Reads what the client has sent, as far as the budget lets it in, in
    // this object's thread: the budget asks for it once a client that had to
    // wait may go on.
    void readAgain(QObject *client);
    void setMaxUnsentBytes(qint64 bytes) { mMaxUnsentBytes.store(bytes); }
    void setIdleTimeoutMs(int ms) { mIdleTimeoutMs.store(ms); }
    // Monotonic milliseconds, the clock of the activity times.
    static qint64 nowMs();
    // The peer address of a connected descriptor, IPv4 for an IPv4-mapped
    // one; null when it has none.
    static QHostAddress peerOf(qintptr socketDescriptor);
    // What the bounds on one address count: an IPv4 address, or the /64 of
    // an IPv6 address, since one IPv6 host may use as many addresses of its
    // network as it likes.
    static QHostAddress addressGroup(const QHostAddress &peer);
    // The group as log lines show it.
    static QString groupText(const QHostAddress &group);
    void push_to_rabish_can(QObject *object);
    int rubbishCount();
    // How a client is named in the log lines of the LAN service.
    static QString clientNumber(QObject *client);

public slots:
    // Adopts the descriptor when threadid names this object.
    void incomingConnection(QObject *threadid, qintptr socketDescriptor);
    void Senddata(QObject *client, const QByteArray &data);
    // The same for the block frames of a download, without a log line.
    void sendBlocks(QObject *client, const QByteArray &frames);
    // The session worker gave up on this client (a bound was broken): the
    // connection is dropped at once.
    void dropClient(QObject *client);
    // The client completed a frame or its download moved on. Called by the
    // paired worker in its own thread.
    void markActive(QObject *client);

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
    void closeIdleClients();
    void closeClientsThatLeft();

private:
    // The sending socket when it is a client of this object, else null.
    QTcpSocket *clientOf(QObject *sender);
    bool isClient(QObject *client);
    // Writes to a client that is still connected, and nowhere else.
    void writeTo(QObject *client, const QByteArray &data, bool logged);
    // Disconnects the socket from this object and takes it out of the client
    // set; false when it was not a client any more.
    bool detach(QTcpSocket *socket);
    // Aborts a client this object gave up on, after detach.
    void abortClient(QTcpSocket *socket);
    // The client has gone: its account is closed, then the worker is told.
    void reportGone(QTcpSocket *socket);
    static void setKeepAlive(QTcpSocket *socket);
    // Arms the idle timer for the earliest time a client may turn idle.
    void scheduleIdleCheck();

    struct ClientInfo
    {
        QHostAddress group;
        qintptr descriptor = -1;
        qint64 lastActiveMs = 0;
        bool framed = false; // completed a frame
        LanBudget::AccountPtr account;
        bool waiting = false; // its input waits unread
        // Bytes on their way to the client at the last idle check.
        qint64 lastPending = 0;
    };
    // Reads what the client has sent, as far as the budget lets it in, and
    // hands it to the worker.
    void readClient(QTcpSocket *socket);
    // Bytes written for the client that it has not taken yet: Qt's buffer
    // and the kernel's send queue.
    static qint64 pendingBytes(QTcpSocket *socket);

    QMutex mClientLock;
    QHash<QObject *, ClientInfo> mClients;
    QHash<qintptr, QHostAddress> mReserved; // guarded by mClientLock
    bool mTls = false;
    std::shared_ptr<LanBudget> mBudget;
    std::atomic<qint64> mMaxUnsentBytes{kDefaultMaxUnsentBytes};
    std::atomic<int> mIdleTimeoutMs{kDefaultIdleTimeoutMs};
    QTimer *mIdleTimer = nullptr;
    QTimer *mWaitingTimer = nullptr;

    QMutex mRubbishLock;
    QList<QObject *> mRubbish; // oldest first
    QSet<QObject *> mRubbishSet;
};

#endif // NETTRANSTHREAD_H
