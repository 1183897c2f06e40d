/*
 * Runs a TcpServerManager for one test: the constructor turns the event loop until a port is
 * reported or 10 seconds pass, and the destructor stops the manager.
 */
#include "lanfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

TcpServerManager::Settings LanService::loopback(const QString &fileFolder)
{
    TcpServerManager::Settings settings;
    settings.address = QHostAddress(QHostAddress::LocalHost);
    settings.port = 0;
    settings.worker.fileFolder = fileFolder;
    return settings;
}

QByteArray LanService::fileBytes(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes; i / 251 breaks that, so byte 0 is 0 but byte 256 is 1.
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

LanService::LanService(const QString &fileFolder, int transThreads)
    : LanService([&]() {
        TcpServerManager::Settings settings = loopback(fileFolder);
        settings.transThreads = transThreads;
        return settings;
    }())
{
}

LanService::LanService(const TcpServerManager::Settings &settings)
{
    mManager = std::make_unique<TcpServerManager>(settings);
    QDeadlineTimer deadline(10000);
    while (mManager->listeningPort() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Still 0 after a timeout, so callers check port() first.
    mPort = mManager->listeningPort();
}

LanService::~LanService()
{
    mManager->stop();
}
