// The LAN TCP service on loopback: the round trip of a get request (written
// by the client to its reply read back) with 1 and with 50 clients
// connected, the download throughput of a 5 MB file, and the peak memory
// while 10 clients download and never read.

#include "benchrig.h"
#include "core/changeitemstate.h"
#include "lanclient.h"
#include "lanfixture.h"
#include "tempworkdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int kFileSize = 5 * 1000 * 1000;
const int kFileBlocks = 3847;

TempWorkDir *g_dir = nullptr;

QString folder()
{
    return g_dir->path() + "/";
}

QByteArray getRequest()
{
    return LanClient::jsonFrame(0x0301, QJsonObject{{"ctrl", "get"},
                                                    {"object", "items"},
                                                    {"value", QJsonArray{"0x0101", "0x0102"}}});
}

// The service with the bound on live clients raised for the 50 clients of
// the measurement (the panel keeps its bound of 32).
std::unique_ptr<LanService> startService()
{
    TcpServerManager::Settings settings = LanService::loopback(folder());
    settings.maxClients = 64;
    return std::make_unique<LanService>(settings);
}

std::vector<std::unique_ptr<LanClient>> connectClients(quint16 port, int count)
{
    std::vector<std::unique_ptr<LanClient>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<LanClient>(port));
    // Every client adopted and answered once before measuring.
    for (auto &client : clients) {
        client->send(getRequest());
        client->readFrame(10000);
    }
    return clients;
}

// Clients take turns: one request at a time, the others connected and idle.
void BM_GetRoundTrip(benchmark::State &state)
{
    auto service = startService();
    auto clients = connectClients(service->port(), int(state.range(0)));
    const QByteArray request = getRequest();
    std::vector<qint64> samples;
    size_t turn = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        LanClient &client = *clients[turn++ % clients.size()];
        clock.start();
        client.send(request);
        const auto reply = client.readFrame(5000);
        const qint64 took = clock.nsecsElapsed();
        if (!reply || reply->command != 0x0301) {
            state.SkipWithError("no reply");
            break;
        }
        samples.push_back(took);
        state.SetIterationTime(double(took) / 1e9);
    }
    reportLatency(state, samples);
}
BENCHMARK(BM_GetRoundTrip)->Arg(1)->Arg(50)->Iterations(2000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Every client sends at the same moment; each reply's time counts.
void BM_GetRoundTripAllAtOnce(benchmark::State &state)
{
    auto service = startService();
    auto clients = connectClients(service->port(), int(state.range(0)));
    const QByteArray request = getRequest();
    std::vector<qint64> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        for (auto &client : clients)
            client->send(request);
        qint64 slowest = 0;
        for (auto &client : clients) {
            const auto reply = client->readFrame(5000);
            const qint64 took = clock.nsecsElapsed();
            if (!reply) {
                state.SkipWithError("no reply");
                return;
            }
            samples.push_back(took);
            slowest = std::max(slowest, took);
        }
        state.SetIterationTime(double(slowest) / 1e9);
    }
    reportLatency(state, samples);
}
BENCHMARK(BM_GetRoundTripAllAtOnce)->Arg(50)->Iterations(100)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_Download5MB(benchmark::State &state)
{
    auto service = startService();
    for (auto _ : state) {
        LanClient client(service->port());
        client.send(LanClient::jsonFrame(0x0109, QJsonObject{}));
        const QList<LanReply> frames = client.readFrames(1 + kFileBlocks, 60000);
        if (frames.size() != 1 + kFileBlocks) {
            state.SkipWithError("download incomplete");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFileSize));
}
BENCHMARK(BM_Download5MB)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

qint64 statusKb(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Ten clients start a download of the 5 MB file and never read: the panel
// queues blocks only while little waits unsent to each.
void BM_PeakRssTenClientsNeverReading(benchmark::State &state)
{
    auto service = startService();
    const qint64 before = statusKb("VmHWM:");
    std::vector<std::unique_ptr<LanClient>> clients;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            clients.push_back(std::make_unique<LanClient>(service->port(), 4096));
            clients.back()->send(LanClient::jsonFrame(0x0109, QJsonObject{}));
        }
        // Long enough for every transfer to fill what the kernel takes.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    state.counters["peak_rss_kb"] = double(statusKb("VmHWM:"));
    state.counters["growth_kb"] = double(statusKb("VmHWM:") - before);
}
BENCHMARK(BM_PeakRssTenClientsNeverReading)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietLog);
    TempWorkDir dir;
    g_dir = &dir;
    dir.writeFile("images.zip", LanService::fileBytes(kFileSize));
    // A panel of three pages of eight items each.
    ChangeItemState items;
    for (int page = 1; page <= 3; ++page) {
        for (int i = 1; i <= 8; ++i)
            items.InitItemLocalState(page, QString::asprintf("0x%02d%02d", page, i), i % 2, 8);
    }

    runBenchmarksAndExit(argc, argv);
}
