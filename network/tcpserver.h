#ifndef TCPSERVER_H
#define TCPSERVER_H

// The server socket of a LAN listener. It makes no socket objects: every
// accepted descriptor is handed on, and the engine names the transfer object
// that adopts it.

#include <QTcpServer>

class TcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit TcpServer(QObject *parent);

signals:
    void evt_NewClientArrived(qintptr socketDescriptor);

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

#endif // TCPSERVER_H
