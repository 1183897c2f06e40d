#include "network/nettransthread.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

int netTransThread::RUBBISH_CAN_SIZE = 256;

namespace {

const char kPeerAddress[] = "peerAddress";
const char kPeerPort[] = "peerPort";
const int kRubbishMin = 16;
const int kRubbishMax = 65536;

} // namespace

netTransThread::netTransThread()
    : QObject(nullptr)
{
}

netTransThread::~netTransThread()
{
    // Only the test stop path gets here; the sockets are children and go
    // with this object, without reporting to a worker that has stopped.
    QList<QObject *> clients;
    {
        QMutexLocker locker(&mClientLock);
        clients = mClients.values();
        mClients.clear();
    }
    for (QObject *client : clients)
        disconnect(client, nullptr, this, nullptr);
}

QString netTransThread::clientNumber(QObject *client)
{
    return QString::number(quintptr(client));
}

int netTransThread::CurrentClients()
{
    QMutexLocker locker(&mClientLock);
    return mClients.size() + mReserved;
}

void netTransThread::reserveClient()
{
    QMutexLocker locker(&mClientLock);
    ++mReserved;
}

bool netTransThread::isClient(QObject *client)
{
    QMutexLocker locker(&mClientLock);
    return client != nullptr && mClients.contains(client);
}

QTcpSocket *netTransThread::clientOf(QObject *sender)
{
    auto *socket = qobject_cast<QTcpSocket *>(sender);
    if (socket == nullptr || !isClient(socket))
        return nullptr;
    return socket;
}

void netTransThread::setKeepAlive(QTcpSocket *socket)
{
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
    if (threadid != this)
        return;
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        // The socket did not take the descriptor, so nobody owns it.
        delete socket;
        ::close(int(socketDescriptor));
        QMutexLocker locker(&mClientLock);
        if (mReserved > 0)
            --mReserved;
        return;
    }
    setKeepAlive(socket);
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
        if (mReserved > 0)
            --mReserved;
        mClients.insert(socket);
    }
    // Kept for the log: a socket that failed no longer knows its peer by the
    // time its error is handled.
    socket->setProperty(kPeerAddress, socket->peerAddress().toString());
    socket->setProperty(kPeerPort, socket->peerPort());
    qDebug().noquote() << socket->peerAddress().toString() << socket->peerPort()
                       << QStringLiteral("(%1)..Accepted.").arg(clientNumber(socket));
    emit evt_NewClientConnected(socket, 0);
}

void netTransThread::new_data_recieved()
{
    QTcpSocket *socket = clientOf(sender());
    if (socket == nullptr)
        return;
    // The notification is queued: an earlier call may have read what this one
    // announces, so the bytes may be empty.
    emit evt_AddSendData(socket, socket->readAll());
}

void netTransThread::Senddata(QObject *client, const QByteArray &data)
{
    if (!isClient(client))
        return;
    auto *socket = static_cast<QTcpSocket *>(client);
    socket->write(data);
    socket->flush();
    qDebug() << "netTransThread::Senddata()";
    const qint64 unsent = socket->bytesToWrite();
    const qint64 limit = mMaxUnsentBytes.load();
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

void netTransThread::abortClient(QTcpSocket *socket)
{
    socket->abort();
    emit evt_ClientDisconnected(socket, 0);
    push_to_rabish_can(socket);
}

void netTransThread::client_closed()
{
    QTcpSocket *socket = clientOf(sender());
    if (socket == nullptr || !detach(socket))
        return;
    emit evt_ClientDisconnected(socket, 0);
    qDebug().noquote() << QStringLiteral("(%1)..Closed.").arg(clientNumber(socket));
    push_to_rabish_can(socket);
}

void netTransThread::displayError(QAbstractSocket::SocketError socketError)
{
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
    emit evt_ClientDisconnected(socket, 0);
    qDebug().noquote() << QStringLiteral("Info> %1 Client Error, Closed.").arg(clientNumber(socket));
    push_to_rabish_can(socket);
}

void netTransThread::push_to_rabish_can(QObject *object)
{
    QMutexLocker locker(&mRubbishLock);
    if (mRubbishSet.contains(object))
        return;
    mRubbish.append(object);
    mRubbishSet.insert(object);
    const int limit = qBound(kRubbishMin, RUBBISH_CAN_SIZE, kRubbishMax);
    if (mRubbish.size() < limit)
        return;
    qDebug() << "Delete old objects from rubbish can.";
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
