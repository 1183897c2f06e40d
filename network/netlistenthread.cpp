/*
 * Runs one TCP server inside the listener's own thread. The queued startListen signal creates the
 * server there, and accepted descriptors go on to the engine as queued signals. A failed listen
 * sends a message and then evt_ListenClosed, on which the engine ends the listener.
 */
#include "network/netlistenthread.h"

#include "network/tcpserver.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

netListenThread::netListenThread(const QString &id, const QHostAddress &address, quint16 port,
                                 QObject *parent)
    : QObject(parent)
    , mId(id)
    , mAddress(address)
    , mPort(port)
{
}

void netListenThread::startListen(const QString &id)
{
    // The engine's signal reaches its other listeners too, so the id picks the one addressed; a
    // listener that already has a server ignores a repeat.
    if (id != mId || mServer != nullptr)
        return;
    mServer = new TcpServer(this);
    const QMetaObject::Connection relay =
        connect(mServer, &TcpServer::evt_NewClientArrived, this,
                &netListenThread::evt_NewClientArrived, Qt::QueuedConnection);
    qDebug() << "netListenThread thread: " << QThread::currentThread();
    if (mServer->listen(mAddress, mPort)) {
        mListeningPort.store(mServer->serverPort());
        connect(mServer, &QTcpServer::acceptError, this, &netListenThread::onAcceptError);
        return;
    }
    disconnect(relay);
    emit evt_Message(this, QStringLiteral("Error>") + QStringLiteral("Can not start listen!"));
    mServer->deleteLater();
    mServer = nullptr;
    emit evt_ListenClosed(mId);
}

void netListenThread::onAcceptError(QAbstractSocket::SocketError)
{
    // The server stops accepting after an error such as running out of
    // descriptors; the connections wait in the backlog until it resumes.
    if (mServer == nullptr)
        return;
    qDebug().noquote() << QStringLiteral("TcpServer accept failed: %1; accepting again in %2 ms.")
                              .arg(mServer->errorString())
                              .arg(kAcceptPauseMs);
    TcpServer *server = mServer;
    // The server is the timer's context object: if it is deleted during the pause, the call is
    // dropped.
    QTimer::singleShot(kAcceptPauseMs, server, [server]() { server->resumeAccepting(); });
}
