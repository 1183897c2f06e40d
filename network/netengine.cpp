#include "network/netengine.h"

#include "network/logthrottle.h"
#include "network/netlistenthread.h"
#include "network/nettransthread.h"

#include "base/threadpriority.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMetaMethod>
#include <QThread>

#include <climits>
#include <unistd.h>

netEngine::netEngine(QObject *parent)
    : QObject(parent)
    , mIdleTimeoutMs(netTransThread::kDefaultIdleTimeoutMs)
    , mMaxUnsentBytes(netTransThread::kDefaultMaxUnsentBytes)
{
    // qintptr is the width of a pointer: int on the panel, 64 bits here.
    qRegisterMetaType<qintptr>("qintptr");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QHostAddress>("QHostAddress");
}

netEngine::~netEngine() = default;

void netEngine::AddListeningAddress(const QString &id, const QHostAddress &address, quint16 port)
{
    if (mListeners.contains(id)) {
        emit evt_Message(this, QStringLiteral("Warning>") + QStringLiteral("This ID has been used."));
        return;
    }
    auto *thread = new QThread(this);
    auto *listener = new netListenThread(id, address, port);
    // The service's threads never take the touch screen's time.
    connect(thread, &QThread::started, thread, &lowerThreadPriority, Qt::DirectConnection);
    thread->start();
    mListenerThreads.insert(id, thread);
    mListeners.insert(id, listener);
    connect(this, &netEngine::startListen, listener, &netListenThread::startListen,
            Qt::QueuedConnection);
    connect(listener, &netListenThread::evt_Message, this, &netEngine::evt_Message,
            Qt::QueuedConnection);
    connect(listener, &netListenThread::evt_ListenClosed, this, &netEngine::on_ListenClosed,
            Qt::QueuedConnection);
    connect(listener, &netListenThread::evt_NewClientArrived, this,
            &netEngine::on_New_Arrived_Client, Qt::QueuedConnection);
    qDebug() << "netEngine thread: " << QThread::currentThread();
    listener->moveToThread(thread);
    emit startListen(id);
}

void netEngine::AddClientTransThreads(int count, bool tls)
{
    if (count < 1 || count > kMaxTransThreads)
        return;
    if (!mBudget)
        mBudget = std::make_shared<LanBudget>(mBudgetLimits);
    for (int i = 0; i < count; ++i) {
        auto *trans = new netTransThread;
        trans->SetSSLConnection(tls);
        trans->setMaxUnsentBytes(mMaxUnsentBytes);
        trans->setIdleTimeoutMs(mIdleTimeoutMs);
        trans->setBudget(mBudget);
        auto *thread = new QThread(this);
        connect(thread, &QThread::started, thread, &lowerThreadPriority, Qt::DirectConnection);
        auto *worker = new DataSendRunning(mWorkerSettings, mBudget);
        mTransThreads.append(thread);
        mTransObjects.append(trans);
        mWorkers.append(worker);
        qDebug() << "AddClientTransThreads thread: " << i;

        connect(worker, &DataSendRunning::evt_SendData, trans, &netTransThread::Senddata,
                Qt::QueuedConnection);
        connect(worker, &DataSendRunning::evt_SendBlocks, trans, &netTransThread::sendBlocks,
                Qt::QueuedConnection);
        connect(worker, &DataSendRunning::evt_DropClient, trans, &netTransThread::dropClient,
                Qt::QueuedConnection);
        // Called in the worker's thread; the transfer object locks.
        connect(worker, &DataSendRunning::evt_ClientActive, trans, &netTransThread::markActive,
                Qt::DirectConnection);
        // The worker learns of its clients and their bytes inside the emit,
        // in the transfer thread, before the transfer object goes on.
        connect(trans, &netTransThread::evt_AddSendData, worker, &DataSendRunning::doAddSendData,
                Qt::DirectConnection);
        connect(trans, &netTransThread::evt_NewClientConnected, worker,
                &DataSendRunning::doNewClientConnected, Qt::DirectConnection);
        connect(trans, &netTransThread::evt_ClientDisconnected, worker,
                &DataSendRunning::doClientDisconnected, Qt::DirectConnection);
        connect(trans, &netTransThread::evt_Data_transferred, worker,
                &DataSendRunning::doDataTransferred, Qt::DirectConnection);
        connect(this, &netEngine::evt_EstablishConnection, trans,
                &netTransThread::incomingConnection, Qt::QueuedConnection);
        connect(trans, &netTransThread::evt_NewClientConnected, this,
                &netEngine::evt_NewClientConnected, Qt::QueuedConnection);
        connect(trans, &netTransThread::evt_ClientDisconnected, this,
                &netEngine::evt_ClientDisconnected, Qt::QueuedConnection);
        connect(trans, &netTransThread::evt_SocketError, this, &netEngine::evt_SocketError,
                Qt::QueuedConnection);
        if (mRelayDataTransferred)
            relayDataTransferred(trans);

        trans->moveToThread(thread);
        thread->start();
        worker->start();
    }
}

void netEngine::connectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&netEngine::evt_Data_transferred) || mRelayDataTransferred)
        return;
    mRelayDataTransferred = true;
    for (netTransThread *trans : qAsConst(mTransObjects))
        relayDataTransferred(trans);
}

void netEngine::relayDataTransferred(netTransThread *trans)
{
    connect(trans, &netTransThread::evt_Data_transferred, this, &netEngine::evt_Data_transferred,
            Qt::QueuedConnection);
}

void netEngine::doReportedData(const QString &itid, int state)
{
    for (DataSendRunning *worker : qAsConst(mWorkers))
        worker->doReportedData(itid, state);
}

namespace {

// A client of the pool and the transfer object that holds it.
struct Holder
{
    int owner = 0;
    netTransThread::Place place;
};

// The order in which the clients of one address group give their places:
// one that never completed a frame first, then the one idle longest.
bool goesBefore(const netTransThread::Place &a, const netTransThread::Place &b)
{
    if (a.framed != b.framed)
        return !a.framed;
    return a.lastActiveMs < b.lastActiveMs;
}

} // namespace

netEngine::Admission netEngine::admit(const QHostAddress &group, const QHostAddress &newcomer)
{
    // A client may leave on its own while it is chosen: then count again.
    for (;;) {
        QVector<Holder> holders;
        QHash<QHostAddress, int> held;
        int total = 0;
        for (int i = 0; i < mTransObjects.size(); ++i) {
            const QList<netTransThread::Place> places = mTransObjects.at(i)->places();
            total += places.size();
            for (const netTransThread::Place &place : places) {
                ++held[place.group];
                if (place.client != nullptr)
                    holders.append(Holder{i, place});
            }
        }
        const int own = held.value(group);
        const bool groupFull = own >= mMaxClientsPerAddress;
        if (!groupFull && total < mMaxClients)
            return Admission::Adopt;

        const Holder *chosen = nullptr;
        int chosenHeld = 0;
        if (!groupFull) {
            for (const Holder &holder : qAsConst(holders)) {
                const int n = held.value(holder.place.group);
                // After the swap the giving group holds no fewer than the
                // newcomer's, so places never go back and forth, and holding
                // every place takes as many addresses as there are places.
                if (n - 1 < own + 1)
                    continue;
                if (chosen == nullptr || n > chosenHeld
                    || (n == chosenHeld && goesBefore(holder.place, chosen->place))) {
                    chosen = &holder;
                    chosenHeld = n;
                }
            }
        }
        if (chosen == nullptr) {
            // Within its own group the newcomer only takes a place that is
            // not in use: the worker knows of downloads and of frames on
            // their way.
            const qint64 now = netTransThread::nowMs();
            for (const Holder &holder : qAsConst(holders)) {
                const netTransThread::Place &place = holder.place;
                if (place.group != group || place.sending
                    || (place.framed && now - place.lastActiveMs < mEvictIdleMs)
                    || mWorkers.at(holder.owner)->clientBusy(place.client))
                    continue;
                if (chosen == nullptr || goesBefore(place, chosen->place))
                    chosen = &holder;
            }
        }
        if (chosen == nullptr)
            return groupFull ? Admission::GroupBound : Admission::ServiceBound;

        const qint64 idleMs = netTransThread::nowMs() - chosen->place.lastActiveMs;
        const QString why = QStringLiteral("Idle for %1 ms, its place taken by a new client of %2")
                                .arg(idleMs)
                                .arg(newcomer.toString());
        if (mTransObjects.at(chosen->owner)->evictClient(chosen->place.client, why))
            return Admission::Adopt;
    }
}

void netEngine::on_New_Arrived_Client(qintptr socketDescriptor)
{
    if (qobject_cast<netListenThread *>(sender()) == nullptr) {
        emit evt_Message(this, QStringLiteral("Warning>")
                                   + QStringLiteral("Non-snetListenThread type detected."));
        return;
    }
    qDebug() << "on_New_Arrived_Client thread: " << QThread::currentThread();
    if (mTransObjects.isEmpty()) {
        qCritical() << "Need Trans Thread Object for clients.";
        ::close(int(socketDescriptor));
        return;
    }
    // One address can't fill the pool, and a few can't keep the others out.
    const QHostAddress peer = netTransThread::peerOf(socketDescriptor);
    const QHostAddress group = netTransThread::addressGroup(peer);
    const Admission admission = admit(group, peer);
    if (admission == Admission::GroupBound) {
        LogThrottle::line(LogThrottle::RefusedLanClients)
            << QStringLiteral("LAN clients of %1 at the limit of %2, connection refused.")
                                  .arg(netTransThread::groupText(group))
                                  .arg(mMaxClientsPerAddress);
        ::close(int(socketDescriptor));
        return;
    }
    if (admission == Admission::ServiceBound) {
        LogThrottle::line(LogThrottle::RefusedLanClients)
            << QStringLiteral("LAN clients at the limit of %1, connection refused.").arg(mMaxClients);
        ::close(int(socketDescriptor));
        return;
    }
    int best = INT_MAX;
    int chosen = -1;
    for (int i = 0; i < mTransObjects.size(); ++i) {
        const int n = mTransObjects.at(i)->CurrentClients();
        if (n < best) {
            best = n;
            chosen = i;
        }
        if (best == 0)
            break;
    }
    // Counted at once, so that the next arrival sees this one even before the
    // transfer thread has adopted it.
    mTransObjects.at(chosen)->reserveClient(socketDescriptor, group);
    emit evt_EstablishConnection(mTransObjects.at(chosen), socketDescriptor);
}

void netEngine::on_ListenClosed(const QString &id)
{
    if (!mListeners.contains(id))
        return;
    endListener(id);
}

void netEngine::endListener(const QString &id)
{
    netListenThread *listener = mListeners.take(id);
    QThread *thread = mListenerThreads.take(id);
    disconnect(this, nullptr, listener, nullptr);
    disconnect(listener, nullptr, this, nullptr);
    // Deleted by the thread's last round of deferred deletions.
    listener->deleteLater();
    thread->quit();
    thread->wait();
    thread->deleteLater();
}

quint16 netEngine::listeningPort(const QString &id) const
{
    const netListenThread *listener = mListeners.value(id, nullptr);
    return listener == nullptr ? 0 : listener->listeningPort();
}

void netEngine::stop()
{
    if (mBudget)
        mBudget->shutdown();
    const QStringList ids = mListeners.keys();
    for (const QString &id : ids)
        endListener(id);
    // A worker may be waiting for the GUI thread to carry out a put, so the
    // GUI thread keeps serving events while it waits for the workers.
    for (DataSendRunning *worker : qAsConst(mWorkers))
        worker->requestStop();
    for (DataSendRunning *worker : qAsConst(mWorkers)) {
        while (!worker->wait(10))
            QCoreApplication::processEvents();
    }
    // The sessions' codecs go back to the transfer threads that made them,
    // and release their own objects there in turn: two rounds of each
    // thread's event loop before it ends.
    for (netTransThread *trans : qAsConst(mTransObjects)) {
        for (int round = 0; round < 2; ++round)
            QMetaObject::invokeMethod(trans, []() {}, Qt::BlockingQueuedConnection);
    }
    for (int i = 0; i < mTransObjects.size(); ++i) {
        disconnect(mTransObjects.at(i), nullptr, nullptr, nullptr);
        disconnect(this, nullptr, mTransObjects.at(i), nullptr);
        mTransObjects.at(i)->deleteLater();
        mTransThreads.at(i)->quit();
        mTransThreads.at(i)->wait();
        delete mTransThreads.at(i);
    }
    qDeleteAll(mWorkers);
    mWorkers.clear();
    mTransObjects.clear();
    mTransThreads.clear();
}
