#ifndef UDPSERVER_H
#define UDPSERVER_H

// Owner of the UDP discovery service (see UDPServerThread). The first
// GetInstance, from the network bring-up in the GUI thread, starts the
// responder in a thread of its own (the UDP thread); discovery then runs
// until the process ends.

#include <QObject>

class QThread;
class UDPServerThread;

class UDPServer : public QObject
{
    Q_OBJECT
public:
    // The singleton; the first call starts discovery. GUI thread only.
    static UDPServer *GetInstance();

private:
    UDPServer();

    static UDPServer *m_UDPServer;

    // Never stopped or freed.
    UDPServerThread *mResponder;
    QThread *mThread;
};

#endif // UDPSERVER_H
