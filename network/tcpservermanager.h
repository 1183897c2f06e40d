#ifndef TCPSERVERMANAGER_H
#define TCPSERVERMANAGER_H

// The owner of the panel's LAN TCP service: its first use builds the TCP
// engine with the listener "TcpListen" on every local address, port 8666, and
// five transfer threads with their session workers; afterwards the panel core
// pushes item states to the connected LAN clients through it. Reached from
// the GUI thread only; nothing stops it while the program runs.

#include "network/datasendrunning.h"
#include "network/netengine.h"
#include "network/nettransthread.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class TcpServerManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kListenerId = "TcpListen";
    static constexpr quint16 kPort = 8666;
    static constexpr int kTransThreads = 5;

    // The service's values; the program keeps the defaults, tests change the
    // port, the address, the file folder, the timings and the bounds.
    struct Settings
    {
        QHostAddress address = QHostAddress(QHostAddress::Any);
        quint16 port = kPort;
        int transThreads = kTransThreads;
        int maxClients = netEngine::kDefaultMaxClients;
        int maxClientsPerAddress = netEngine::kDefaultMaxClientsPerAddress;
        int evictIdleMs = netEngine::kDefaultEvictIdleMs;
        int idleTimeoutMs = netTransThread::kDefaultIdleTimeoutMs;
        qint64 maxUnsentBytes = netTransThread::kDefaultMaxUnsentBytes;
        LanBudget::Limits budget;
        DataSendRunning::Settings worker;
    };

    // The single service, created and started on the first call.
    static TcpServerManager *GetInstance();
    // The values GetInstance uses when it creates the service. Tests only.
    static void useSettings(const Settings &settings);

    TcpServerManager();
    explicit TcpServerManager(const Settings &settings);
    ~TcpServerManager() override;

    // Pushes one item's state to every connected LAN client: 1 on, any other
    // value off.
    void doReportedData(const QString &itid, int state);

    netEngine *engine() const { return mEngine; }
    // The port the listener listens on; 0 until it does, or after it failed.
    quint16 listeningPort() const;
    // Ends the service's threads and waits for them. Tests only.
    void stop();

private:
    static TcpServerManager *m_TcpServer;
    static Settings s_settings;

    netEngine *mEngine;
};

#endif // TCPSERVERMANAGER_H
