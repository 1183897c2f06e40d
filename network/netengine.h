#ifndef NETENGINE_H
#define NETENGINE_H

// The LAN TCP engine: a registry of listeners, each in a thread of its own,
// and a pool of transfer threads, each transfer object paired with one
// session worker. Every accepted connection goes to the least-loaded
// transfer object.
//
// Threads: the engine, its registry and its pool live in the GUI thread and
// carry no lock; listeners and transfer objects live in their own threads and
// are reached through queued signals.

#include "network/datasendrunning.h"
#include "network/lanbudget.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

class QThread;
class netListenThread;
class netTransThread;

class netEngine : public QObject
{
    Q_OBJECT
public:
    // Live clients over the whole pool. The places are shared between
    // address groups: a connection beyond them takes the place of a client
    // of the group that holds the most places, busy or not, when that group
    // would hold no fewer places than the newcomer's after the swap (there
    // a client that never completed a frame goes first, then the one idle
    // longest; between groups of one size, the group whose client goes
    // first). So one host can't keep the others out by holding many places,
    // and no group gives its last place to another. When no group may give
    // one, the newcomer may take the place of a client of its own group as
    // at the group's bound below, which changes nobody else's share;
    // otherwise it is closed as soon as it arrives, with a log line.
    static constexpr int kDefaultMaxClients = 32;
    // Live clients of one address group (an IPv4 address, or the /64 of an
    // IPv6 address): a new one beyond them takes the place of one of the
    // group's own clients that never completed a frame or has been idle for
    // the eviction idle time, with no download in progress and no bytes
    // still on their way to it (one that never completed a frame first,
    // then the one idle longest), or is closed.
    static constexpr int kDefaultMaxClientsPerAddress = 8;
    // A client that completed a frame this recently keeps its place against
    // a new client of its own group.
    static constexpr int kDefaultEvictIdleMs = 10 * 1000;
    static constexpr int kMaxTransThreads = 255;

    explicit netEngine(QObject *parent);
    ~netEngine() override;

    void AddListeningAddress(const QString &id, const QHostAddress &address, quint16 port);
    void AddClientTransThreads(int count, bool tls);
    // Hands the item state to every session worker, in pool order, in the
    // caller's thread.
    void doReportedData(const QString &itid, int state);

    // Bounds and timings of the pool entries added after the call; the
    // program keeps the defaults.
    void setMaxClients(int clients) { mMaxClients = clients; }
    void setMaxClientsPerAddress(int clients) { mMaxClientsPerAddress = clients; }
    void setEvictIdleMs(int ms) { mEvictIdleMs = ms; }
    void setIdleTimeoutMs(int ms) { mIdleTimeoutMs = ms; }
    void setMaxUnsentBytes(qint64 bytes) { mMaxUnsentBytes = bytes; }
    void setWorkerSettings(const DataSendRunning::Settings &settings) { mWorkerSettings = settings; }
    // The budget every client of the pool counts against; set before the
    // first pool entry is added.
    void setBudgetLimits(const LanBudget::Limits &limits) { mBudgetLimits = limits; }
    // Null until the first pool entry is added.
    LanBudget *budget() const { return mBudget.get(); }

    // The port the listener id listens on; 0 until it listens, or when it
    // failed or does not exist.
    quint16 listeningPort(const QString &id) const;
    bool hasListener(const QString &id) const { return mListeners.contains(id); }
    const QVector<netTransThread *> &transObjects() const { return mTransObjects; }
    const QVector<DataSendRunning *> &sessionWorkers() const { return mWorkers; }

    // Ends every listener, worker and transfer thread and waits for them.
    // Only tests stop the engine: the program runs it until it ends.
    void stop();

signals:
    void startListen(const QString &id);
    void evt_EstablishConnection(QObject *threadid, qintptr socketDescriptor);

    void evt_Message(QObject *pSource, const QString &text);
    void evt_NewClientConnected(QObject *client, qulonglong extraData);
    void evt_ClientDisconnected(QObject *client, qulonglong extraData);
    void evt_SocketError(QObject *senderSock, QAbstractSocket::SocketError socketError,
                         qulonglong extraData);
    void evt_Data_transferred(QObject *client, qlonglong written, qulonglong extraData);

protected:
    // The written-bytes notification comes once per socket write: it is
    // relayed from the transfer objects only once something listens.
    void connectNotify(const QMetaMethod &signal) override;

protected slots:
    void on_New_Arrived_Client(qintptr socketDescriptor);
    void on_ListenClosed(const QString &id);

private:
    void relayDataTransferred(netTransThread *trans);
    // Whether a new client of the address group may be adopted, after
    // closing the client whose place it takes when the bounds ask for one;
    // otherwise the bound it is refused at.
    enum class Admission { Adopt, GroupBound, ServiceBound };
    Admission admit(const QHostAddress &group, const QHostAddress &newcomer);
    void endListener(const QString &id);

    QMap<QString, netListenThread *> mListeners;
    QMap<QString, QThread *> mListenerThreads;
    QVector<netTransThread *> mTransObjects;
    QVector<QThread *> mTransThreads;
    QVector<DataSendRunning *> mWorkers;

    bool mRelayDataTransferred = false;
    int mMaxClients = kDefaultMaxClients;
    int mMaxClientsPerAddress = kDefaultMaxClientsPerAddress;
    int mEvictIdleMs = kDefaultEvictIdleMs;
    int mIdleTimeoutMs;
    qint64 mMaxUnsentBytes;
    DataSendRunning::Settings mWorkerSettings;
    LanBudget::Limits mBudgetLimits;
    std::shared_ptr<LanBudget> mBudget;
};

#endif // NETENGINE_H
