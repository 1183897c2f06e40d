/*
 * Turns a Settings value into a configured netEngine and forwards pushes, port queries and the
 * stop to it. GetInstance builds the one shared service from s_settings on its first call and
 * returns the same object afterwards. A later useSettings therefore changes nothing in a service
 * that already exists.
 */
#include "network/tcpservermanager.h"

#include "network/netengine.h"

TcpServerManager *TcpServerManager::m_TcpServer = nullptr;
TcpServerManager::Settings TcpServerManager::s_settings;

TcpServerManager *TcpServerManager::GetInstance()
{
    if (m_TcpServer == nullptr)
        m_TcpServer = new TcpServerManager(s_settings);
    return m_TcpServer;
}

void TcpServerManager::useSettings(const Settings &settings)
{
    s_settings = settings;
}

// Takes the built-in defaults, not the values useSettings stored.
TcpServerManager::TcpServerManager()
    : TcpServerManager(Settings())
{
}

TcpServerManager::TcpServerManager(const Settings &settings)
    : QObject(nullptr)
    , mEngine(new netEngine(this))
{
    // The limits are set before the listener is added, because it runs in its own thread and may
    // accept a client at once.
    mEngine->setMaxClients(settings.maxClients);
    mEngine->setMaxClientsPerAddress(settings.maxClientsPerAddress);
    mEngine->setEvictIdleMs(settings.evictIdleMs);
    mEngine->setIdleTimeoutMs(settings.idleTimeoutMs);
    mEngine->setMaxUnsentBytes(settings.maxUnsentBytes);
    mEngine->setWorkerSettings(settings.worker);
    mEngine->setBudgetLimits(settings.budget);
    // Both return at once: the listener starts in its own thread, and nobody
    // here learns whether it could listen.
    mEngine->AddListeningAddress(QLatin1String(kListenerId), settings.address, settings.port);
    mEngine->AddClientTransThreads(settings.transThreads, false);
}

TcpServerManager::~TcpServerManager() = default;

void TcpServerManager::doReportedData(const QString &itid, int state)
{
    if (mEngine != nullptr)
        mEngine->doReportedData(itid, state);
}

quint16 TcpServerManager::listeningPort() const
{
    // Must use the same id the constructor gave the listener.
    return mEngine->listeningPort(QLatin1String(kListenerId));
}

void TcpServerManager::stop()
{
    mEngine->stop();
}
