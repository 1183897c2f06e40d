#ifndef LANFIXTURE_H
#define LANFIXTURE_H

// The panel's LAN service on a free loopback port, as the session tests and
// the benchmark start it: a service of its own (not the process-wide one)
// that serves files from a folder of the test's and stops when the test is
// done.

#include "network/tcpservermanager.h"

#include <memory>

class LanService
{
public:
    // Starts the service and waits until it listens; port() is 0 when it
    // did not.
    explicit LanService(const QString &fileFolder, int transThreads = TcpServerManager::kTransThreads);
    explicit LanService(const TcpServerManager::Settings &settings);
    ~LanService();
    LanService(const LanService &) = delete;
    LanService &operator=(const LanService &) = delete;

    quint16 port() const { return mPort; }
    TcpServerManager *manager() const { return mManager.get(); }
    netEngine *engine() const { return mManager->engine(); }

    // The loopback settings with the given folder.
    static TcpServerManager::Settings loopback(const QString &fileFolder);
    // Bytes that tell their offsets apart, for the files clients download.
    static QByteArray fileBytes(int size);

private:
    std::unique_ptr<TcpServerManager> mManager;
    quint16 mPort = 0;
};

#endif // LANFIXTURE_H
