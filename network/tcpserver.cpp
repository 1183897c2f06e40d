/*
 * Emits each accepted descriptor as a signal; the receiver must adopt or close it.
 */
#include "network/tcpserver.h"

TcpServer::TcpServer(QObject *parent)
    : QTcpServer(parent)
{
}

void TcpServer::incomingConnection(qintptr socketDescriptor)
{
    emit evt_NewClientArrived(socketDescriptor);
}
