/*
 * Carries the sockets of one transfer thread from adoption to deletion: it takes over descriptors,
 * reads as much as the budget grants, writes frames and closes clients that idle, stall, fail or
 * must give up their place. The client set is shared with the engine's and the worker's threads
 * under mClientLock, while the socket objects are worked on in this object's thread. While the
 * object runs, the path that takes a client out of the set is the one that closes and reports it.
 * Closed sockets then pass through the rubbish can, which puts off their deletion.
 */
#include "network/nettransthread.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <climits>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Read afresh at each push and clamped there, so a change takes effect with the next socket that
// is closed.
int netTransThread::RUBBISH_CAN_SIZE = 256;

namespace {

const char kPeerAddress[] = "peerAddress";
const char kPeerPort[] = "peerPort";
const int kRubbishMin = 16;
const int kRubbishMax = 65536;

} // namespace

// The budget made here keeps mBudget non-null until the engine hands over the one shared by the
// pool.
netTransThread::netTransThread()
    : QObject(nullptr)
    , mBudget(std::make_shared<LanBudget>())
{
}

netTransThread::~netTransThread()
{
    // Only the test stop path gets here; the sockets are children and go
    // with this object, without reporting to a worker that has stopped.
    QList<QObject *> clients;
    {
        QMutexLocker locker(&mClientLock);
        clients = mClients.keys();
        mClients.clear();
    }
    // The child sockets are deleted after this body has run, and a socket that closes then must
    // not signal an object already half destroyed.
    for (QObject *client : clients)
        disconnect(client, nullptr, this, nullptr);
}

QString netTransThread::clientNumber(QObject *client)
{
    // The number is the object's address in decimal: unique among living sockets, but a later
    // client may get it again once the socket is deleted.
    return QString::number(quintptr(client));
}

qint64 netTransThread::nowMs()
{
    using namespace std::chrono;
    // The steady clock ignores changes of the system time, so setting the clock neither closes
    // clients early nor keeps idle ones. Its values are good for differences, not as dates.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QHostAddress netTransThread::peerOf(qintptr socketDescriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // A peer that has already gone gives the null address, which addressGroup passes on unchanged;
    // incomingConnection then looks the peer up again.
    if (getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QHostAddress();
    QHostAddress peer(reinterpret_cast<const sockaddr *>(&address));
    // A dual-stack socket shows an IPv4 peer as ::ffff:a.b.c.d. Left like that, IPv4 hosts would
    // all fall into one /64 group, because the first eight bytes of that form are zero.
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : peer;
}

int netTransThread::CurrentClients()
{
    QMutexLocker locker(&mClientLock);
    return mClients.size() + mReserved.size();
}

void netTransThread::reserveClient(qintptr socketDescriptor, const QHostAddress &group)
{
    QMutexLocker locker(&mClientLock);
    // The descriptor is unique in the process while the connection is open, so it identifies the
    // place until incomingConnection takes the entry over.
    mReserved.insert(socketDescriptor, group);
}

QHostAddress netTransThread::addressGroup(const QHostAddress &peer)
{
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer;
    Q_IPV6ADDR bytes = peer.toIPv6Address();
    // Bytes 0 to 7 are the /64 prefix. Clearing the rest makes addresses that differ only in the
    // lower half equal as keys.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes);
}

QString netTransThread::groupText(const QHostAddress &group)
{
    return group.protocol() == QAbstractSocket::IPv6Protocol ? group.toString() + QStringLiteral("/64")
                                                             : group.toString();
}

QList<netTransThread::Place> netTransThread::places()
{
    QList<Place> out;
    QMutexLocker locker(&mClientLock);
    for (auto it = mClients.cbegin(); it != mClients.cend(); ++it) {
        // A descriptor that Qt has closed just before the client leaves the
        // set reads as sending nothing.
        int kernel = 0;
        // Counts what the kernel has not yet had acknowledged. Qt's own write buffer is left out,
        // since it belongs to the transfer thread and the engine calls this from its own.
        const bool sending = ioctl(int(it->descriptor), SIOCOUTQ, &kernel) == 0 && kernel > 0;
        out.append(Place{it.key(), it->group, it->framed, it->lastActiveMs, sending});
    }
    // With a null client, the place counts towards its group and the total, but the engine can't
    // choose it for eviction.
    for (const QHostAddress &reserved : qAsConst(mReserved))
        out.append(Place{nullptr, reserved, false, 0, false});
    return out;
}

bool netTransThread::evictClient(QObject *client, const QString &why)
{
    {
        // The removal settles the race with the transfer thread: false means the client left
        // first, and the engine counts again. On true the place is free at once, before the socket
        // is closed.
        QMutexLocker locker(&mClientLock);
        if (!mClients.remove(client))
            return false;
    }
    // Out of the client set, the socket is this call's alone: none of the
    // other paths touches it any more. It is closed in its own thread.
    QMetaObject::invokeMethod(
        this,
        [this, client, why]() {
            auto *socket = static_cast<QTcpSocket *>(client);
            disconnect(socket, nullptr, this, nullptr);
            qDebug().noquote() << QStringLiteral("(%1)..%2, closed.").arg(clientNumber(socket), why);
            abortClient(socket);
        },
        Qt::QueuedConnection);
    return true;
}

void netTransThread::markActive(QObject *client)
{
    const qint64 now = nowMs();
    QMutexLocker locker(&mClientLock);
    // Looked up with find because operator[] would put a client that has already left back into
    // the set.
    auto it = mClients.find(client);
    if (it != mClients.end()) {
        it->lastActiveMs = now;
        it->framed = true;
    }
}

void netTransThread::readAgain(QObject *client)
{
    // What arrived meanwhile waits in the socket, which reads no more from
    // the kernel until it is taken.
    if (isClient(client) && static_cast<QTcpSocket *>(client)->bytesAvailable() > 0)
        readClient(static_cast<QTcpSocket *>(client));
}

// The answer can be out of date at once, as the engine may evict the client right after. A caller
// in this thread can still use the socket, because an evicted one is closed by a queued call here.
bool netTransThread::isClient(QObject *client)
{
    QMutexLocker locker(&mClientLock);
    return client != nullptr && mClients.contains(client);
}

QTcpSocket *netTransThread::clientOf(QObject *sender)
{
    // A signal queued before its client left can still arrive afterwards. A sender that is null or
    // out of the set makes the slot do nothing.
    auto *socket = qobject_cast<QTcpSocket *>(sender);
    if (socket == nullptr || !isClient(socket))
        return nullptr;
    return socket;
}

void netTransThread::setKeepAlive(QTcpSocket *socket)
{
    // Qt only switches the probes on, so their timings are set on the descriptor itself. A peer
    // that vanishes silently is given up after about kKeepAliveIdleS + kKeepAliveProbes *
    // kKeepAliveIntervalS seconds.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(socket->socketDescriptor());
    const int idle = kKeepAliveIdleS;
    const int interval = kKeepAliveIntervalS;
    const int probes = kKeepAliveProbes;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

void netTransThread::incomingConnection(QObject *threadid, qintptr socketDescriptor)
{
    // The engine's signal reaches the whole pool; only the object it names may adopt the
    // descriptor.
    if (threadid != this)
        return;
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        // The socket did not take the descriptor, so nobody owns it.
        delete socket;
        ::close(int(socketDescriptor));
        QMutexLocker locker(&mClientLock);
        mReserved.remove(socketDescriptor);
        return;
    }
    setKeepAlive(socket);
    // Once this buffer is full, Qt stops reading and TCP flow control holds the sender back, so
    // input the budget refuses does not pile up in memory.
    socket->setReadBufferSize(kReadBufferBytes);
    // Queued, these slots never run inside a socket call made here, so a write or an abort can't
    // re-enter this object halfway through a method.
    connect(socket, &QTcpSocket::readyRead, this, &netTransThread::new_data_recieved,
            Qt::QueuedConnection);
    connect(socket, &QTcpSocket::disconnected, this, &netTransThread::client_closed,
            Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            &netTransThread::displayError, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::bytesWritten, this, &netTransThread::some_data_sended,
            Qt::QueuedConnection);
    {
        // The client counts as reserved until here, so the engine never sees
        // it missing.
        QMutexLocker locker(&mClientLock);
        const QHostAddress reserved = mReserved.take(socketDescriptor);
        ClientInfo info;
        info.group = reserved.isNull() ? addressGroup(peerOf(socketDescriptor)) : reserved;
        info.descriptor = socketDescriptor;
        info.lastActiveMs = nowMs();
        // Opened before the entry goes into the set, so that readClient finds the account in
        // whichever client it looks up.
        info.account = mBudget->open(socket, this);
        mClients.insert(socket, info);
    }
    // Kept for the log: a socket that failed no longer knows its peer by the
    // time its error is handled.
    socket->setProperty(kPeerAddress, socket->peerAddress().toString());
    socket->setProperty(kPeerPort, socket->peerPort());
    qDebug().noquote() << socket->peerAddress().toString() << socket->peerPort()
                       << QStringLiteral("(%1)..Accepted.").arg(clientNumber(socket));
    emit evt_NewClientConnected(socket, 0);
    if (mIdleTimer == nullptr) {
        mIdleTimer = new QTimer(this);
        mIdleTimer->setSingleShot(true);
        connect(mIdleTimer, &QTimer::timeout, this, &netTransThread::closeIdleClients);
    }
    // A running timer was set for a client at least as old as this one, so under the same timeout
    // it fires no later than the newcomer's deadline.
    if (!mIdleTimer->isActive())
        scheduleIdleCheck();
}

void netTransThread::scheduleIdleCheck()
{
    const int idle = mIdleTimeoutMs.load();
    if (idle <= 0)
        return;
    qint64 earliest = LLONG_MAX;
    {
        QMutexLocker locker(&mClientLock);
        for (const ClientInfo &info : qAsConst(mClients))
            earliest = qMin(earliest, info.lastActiveMs);
    }
    if (earliest == LLONG_MAX) {
        mIdleTimer->stop();
        return;
    }
    // The time left to the client that has been quiet longest: with a timeout of 60000, last
    // activity at 100000 and now at 130000, the timer runs for 30000 ms. An overdue client gives 0
    // and is checked in the next round of the event loop.
    mIdleTimer->start(int(qBound<qint64>(0, earliest + idle - nowMs(), idle)));
}

qint64 netTransThread::pendingBytes(QTcpSocket *socket)
{
    int kernel = 0;
    if (ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &kernel) != 0)
        kernel = 0;
    // Both buffers count, since bytes leave bytesToWrite when the kernel takes them, which may be
    // long before the peer acknowledges them.
    return socket->bytesToWrite() + kernel;
}

void netTransThread::closeIdleClients()
{
    const int idle = mIdleTimeoutMs.load();
    const qint64 now = nowMs();
    QList<QTcpSocket *> idleClients;
    {
        QMutexLocker locker(&mClientLock);
        for (auto it = mClients.begin(); it != mClients.end();) {
            if (now - it->lastActiveMs < idle) {
                ++it;
                continue;
            }
            // A download the panel has queued in full is still in progress
            // while the client takes its bytes; one that stalls is not.
            auto *socket = static_cast<QTcpSocket *>(it.key());
            const qint64 pending = pendingBytes(socket);
            // Any change since the last check counts as progress and renews the idle time. With
            // 50000 bytes pending at one check and 30000 at the next the client stays; with 30000
            // again at the one after, and no frame in between, it is closed.
            if (pending > 0 && pending != it->lastPending) {
                it->lastPending = pending;
                it->lastActiveMs = now;
                ++it;
                continue;
            }
            idleClients << socket;
            it = mClients.erase(it);
        }
    }
    // Closed only after the lock is released: the report runs the worker's slot inside the emit,
    // and markActive, which the worker can call directly, takes the same lock.
    for (QTcpSocket *socket : qAsConst(idleClients)) {
        disconnect(socket, nullptr, this, nullptr);
        qDebug().noquote() << QStringLiteral("(%1)..Idle for %2 ms, closed.")
                                  .arg(clientNumber(socket))
                                  .arg(idle);
        abortClient(socket);
    }
    scheduleIdleCheck();
}

void netTransThread::new_data_recieved()
{
    QTcpSocket *socket = clientOf(sender());
    if (socket != nullptr)
        readClient(socket);
}

void netTransThread::readClient(QTcpSocket *socket)
{
    LanBudget::AccountPtr account;
    {
        QMutexLocker locker(&mClientLock);
        const auto it = mClients.constFind(socket);
        if (it == mClients.cend())
            return;
        account = it->account;
    }
    // The notification is queued: an earlier call may have read what this one
    // announces, so the bytes may be empty.
    const qint64 available = socket->bytesAvailable();
    // The grant may fall short: if 1000 of 4000 available bytes are granted, 1000 go to the
    // worker, 3000 stay in the socket and the client is marked as waiting.
    const qint64 take = mBudget->takeInput(account, available);
    const bool waiting = take < available;
    {
        QMutexLocker locker(&mClientLock);
        // Looked up again because the engine may have evicted the client while the lock was
        // released.
        const auto it = mClients.find(socket);
        if (it != mClients.end())
            it->waiting = waiting;
    }
    // With its read buffer full, Qt no longer reads the socket and may miss that the peer has
    // closed, so a timer asks the kernel for as long as input waits.
    if (waiting) {
        if (mWaitingTimer == nullptr) {
            mWaitingTimer = new QTimer(this);
            mWaitingTimer->setSingleShot(true);
            connect(mWaitingTimer, &QTimer::timeout, this, &netTransThread::closeClientsThatLeft);
        }
        if (!mWaitingTimer->isActive())
            mWaitingTimer->start(kWaitingCheckMs);
    }
    // Without a grant the worker hears nothing; a socket with no bytes available still goes on to
    // the emit.
    if (available > 0 && take == 0)
        return;
    emit evt_AddSendData(socket, socket->read(take));
}

void netTransThread::closeClientsThatLeft()
{
    // A client that closed or reset its end is gone; what it sent and the
    // panel did not take goes with it.
    bool waiting = false;
    QList<QTcpSocket *> left;
    {
        QMutexLocker locker(&mClientLock);
        for (auto it = mClients.begin(); it != mClients.end(); ++it) {
            if (!it->waiting)
                continue;
            // After the peer's close the kernel leaves the established state, even with input
            // still unread. If the query itself fails, the client counts as waiting and is asked
            // again at the next check.
            tcp_info info{};
            socklen_t length = sizeof info;
            if (getsockopt(int(it->descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) == 0
                && info.tcpi_state != TCP_ESTABLISHED)
                left << static_cast<QTcpSocket *>(it.key());
            else
                waiting = true;
        }
    }
    for (QTcpSocket *socket : qAsConst(left)) {
        if (!detach(socket))
            continue;
        qDebug().noquote() << QStringLiteral("(%1)..Closed.").arg(clientNumber(socket));
        abortClient(socket);
    }
    if (waiting)
        mWaitingTimer->start(kWaitingCheckMs);
}

void netTransThread::Senddata(QObject *client, const QByteArray &data)
{
    writeTo(client, data, true);
}

void netTransThread::sendBlocks(QObject *client, const QByteArray &frames)
{
    writeTo(client, frames, false);
}

void netTransThread::writeTo(QObject *client, const QByteArray &data, bool logged)
{
    if (!isClient(client))
        return;
    auto *socket = static_cast<QTcpSocket *>(client);
    // A socket the peer has reset closes itself before its error reaches
    // this object; writing to it would only complain.
    if (socket->state() != QAbstractSocket::ConnectedState || !socket->isOpen())
        return;
    socket->write(data);
    // Hands the kernel what it can take now, so the count below is the backlog the client is not
    // keeping up with and not merely the data just written.
    socket->flush();
    if (logged)
        qDebug() << "netTransThread::Senddata()";
    const qint64 unsent = socket->bytesToWrite();
    const qint64 limit = mMaxUnsentBytes.load();
    // Exactly the limit is still allowed; one byte more aborts. If the engine evicted the client
    // during the write, detach returns false and the queued eviction closes the socket instead.
    if (unsent > limit && detach(socket)) {
        qDebug().noquote()
            << QStringLiteral("(%1)..Unsent data over %2 bytes, aborted.")
                   .arg(clientNumber(socket))
                   .arg(limit);
        abortClient(socket);
    }
}

void netTransThread::dropClient(QObject *client)
{
    // Comes before the cast is used: the socket may have been closed and even deleted since the
    // worker queued its signal, and the lookup compares only the pointer's value.
    if (!isClient(client))
        return;
    auto *socket = static_cast<QTcpSocket *>(client);
    if (detach(socket))
        abortClient(socket);
}

void netTransThread::some_data_sended(qlonglong written)
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (socket == nullptr)
        return;
    emit evt_Data_transferred(socket, written, 0);
}

// True makes the caller responsible for closing and reporting the client. A path that comes second
// gets false and must leave the socket alone, which keeps the departure reported once.
bool netTransThread::detach(QTcpSocket *socket)
{
    {
        QMutexLocker locker(&mClientLock);
        if (!mClients.remove(socket))
            return false;
    }
    disconnect(socket, nullptr, this, nullptr);
    return true;
}

// Expects a socket already out of the set and disconnected from this object; otherwise the signals
// that abort emits would queue client_closed for it. Unsent data is discarded.
void netTransThread::abortClient(QTcpSocket *socket)
{
    socket->abort();
    reportGone(socket);
    push_to_rabish_can(socket);
}

void netTransThread::reportGone(QTcpSocket *socket)
{
    mBudget->close(socket);
    emit evt_ClientDisconnected(socket, 0);
}

void netTransThread::client_closed()
{
    QTcpSocket *socket = clientOf(sender());
    if (socket == nullptr || !detach(socket))
        return;
    reportGone(socket);
    qDebug().noquote() << QStringLiteral("(%1)..Closed.").arg(clientNumber(socket));
    push_to_rabish_can(socket);
}

void netTransThread::displayError(QAbstractSocket::SocketError socketError)
{
    // Qt announces a peer's ordinary close as an error before it emits disconnected, so such a
    // client normally leaves through here and client_closed then finds nothing to do.
    QTcpSocket *socket = clientOf(sender());
    if (socket == nullptr)
        return;
    qDebug().noquote() << socket->property(kPeerAddress).toString()
                       << socket->property(kPeerPort).toUInt()
                       << QStringLiteral("(%1)..Error :%2.")
                              .arg(clientNumber(socket), socket->errorString());
    emit evt_SocketError(socket, socketError, 0);
    if (!detach(socket))
        return;
    socket->abort();
    reportGone(socket);
    qDebug().noquote() << QStringLiteral("Info> %1 Client Error, Closed.").arg(clientNumber(socket));
    push_to_rabish_can(socket);
}

// The reports queued to the engine carry a bare pointer, so a closed socket is kept until enough
// later ones have followed it. While it is kept, no new client can get the same address.
void netTransThread::push_to_rabish_can(QObject *object)
{
    QMutexLocker locker(&mRubbishLock);
    if (mRubbishSet.contains(object))
        return;
    mRubbish.append(object);
    mRubbishSet.insert(object);
    // The size is held between 16 and 65536: a setting of 5 gives 16, and 256 stays 256. The push
    // that brings the can to 256 deletes the oldest and leaves 255.
    const int limit = qBound(kRubbishMin, RUBBISH_CAN_SIZE, kRubbishMax);
    if (mRubbish.size() < limit)
        return;
    qDebug() << "Delete old objects from rubbish can.";
    // Loops because the setting may have been lowered since the last push: 200 objects under a new
    // limit of 100 shrink to 99, oldest first.
    while (mRubbish.size() >= limit) {
        QObject *oldest = mRubbish.takeFirst();
        mRubbishSet.remove(oldest);
        oldest->deleteLater();
    }
}

int netTransThread::rubbishCount()
{
    QMutexLocker locker(&mRubbishLock);
    return mRubbish.size();
}
