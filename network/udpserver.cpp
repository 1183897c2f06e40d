/*
 * Creates the responder and its thread on first use.
 */
#include "network/udpserver.h"

#include "network/udpserverthread.h"

#include <QThread>

UDPServer *UDPServer::m_UDPServer = nullptr;

UDPServer *UDPServer::GetInstance()
{
    if (m_UDPServer == nullptr)
        m_UDPServer = new UDPServer();
    return m_UDPServer;
}

UDPServer::UDPServer()
    : QObject(nullptr)
    , mResponder(new UDPServerThread())
    , mThread(new QThread())
{
    // The move comes before the start, so that run() executes in mThread and creates its socket
    // and timer there.
    mResponder->moveToThread(mThread);
    connect(mThread, &QThread::started, mResponder, &UDPServerThread::run);
    mThread->start();
}
