// The LAN TCP service on loopback: the round trip of a get request (written
// by the client to its reply read back) with 1 and with 50 clients
// connected, the download throughput of a 5 MB file, the peak memory while
// 10 clients download and never read, and the peak memory while 32 clients
// that never read ask for a long kept id list again and again.
//
// The get and the download are each measured beside a floor that does the
// same job on the same loopback with the same client: a plain server of two
// threads (one reads the request, the other writes a reply of the same
// size) and a plain sender that writes the same block frames one write per
// frame. Each prints kelvara's figure, the floor's and their ratio.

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
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The service with the bounds on live clients raised for the 50 clients of
// the measurement, all from 127.0.0.1 (the panel keeps 32, and 8 from one
// address).
std::unique_ptr<LanService> startService()
{
    TcpServerManager::Settings settings = LanService::loopback(folder());
    settings.maxClients = 64;
    settings.maxClientsPerAddress = 64;
    return std::make_unique<LanService>(settings);
}

// ---- The floors: plain servers on loopback, no Qt ----

// Listens on a free loopback port and serves every connection with the job
// in threads of its own; the process ends with them running.
class PlainServer
{
public:
    explicit PlainServer(std::function<void(int)> serve)
        : mServe(std::move(serve))
    {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(mListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(mListener, 128) != 0
            || getsockname(mListener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
        std::thread([this]() {
            for (;;) {
                const int fd = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    return;
                std::thread(mServe, fd).detach();
            }
        }).detach();
    }
    quint16 port() const { return mPort; }

private:
    std::function<void(int)> mServe;
    int mListener = -1;
    quint16 mPort = 0;
};

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A get server of two threads: this one reads each request whole, the other
// writes a reply of the given size for it.
void serveGets(int fd, QByteArray reply)
{
    std::mutex lock;
    std::condition_variable ready;
    std::deque<int> pending;
    bool done = false;
    std::thread writer([&]() {
        for (;;) {
            std::unique_lock<std::mutex> locker(lock);
            ready.wait(locker, [&]() { return done || !pending.empty(); });
            if (pending.empty())
                return;
            pending.pop_front();
            locker.unlock();
            writeAll(fd, reply.constData(), size_t(reply.size()));
        }
    });
    QByteArray buffer;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buffer.append(chunk, int(n));
        while (buffer.size() >= 9) {
            const auto *b = reinterpret_cast<const uchar *>(buffer.constData());
            const int whole = 9 + int((quint32(b[5]) << 24) | (b[6] << 16) | (b[7] << 8) | b[8]);
            if (buffer.size() < whole)
                break;
            buffer.remove(0, whole);
            std::lock_guard<std::mutex> locker(lock);
            pending.push_back(1);
            ready.notify_one();
        }
    }
    {
        std::lock_guard<std::mutex> locker(lock);
        done = true;
        ready.notify_one();
    }
    writer.join();
    ::close(fd);
}

// A download sender: on the first request it writes the description and
// every block frame, one write per frame.
void serveDownload(int fd, QByteArray description, QList<QByteArray> blocks)
{
    char chunk[4096];
    if (::recv(fd, chunk, sizeof chunk, 0) > 0) {
        writeAll(fd, description.constData(), size_t(description.size()));
        for (const QByteArray &block : qAsConst(blocks))
            writeAll(fd, block.constData(), size_t(block.size()));
    }
    // The client closes once it has everything.
    while (::recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
    ::close(fd);
}

// The same frames as the panel sends for the 5 MB file.
QList<QByteArray> blockFrames()
{
    const QByteArray content = LanService::fileBytes(kFileSize);
    QList<QByteArray> frames;
    for (int i = 0; i < kFileBlocks; ++i) {
        const QByteArray index{char((i >> 8) & 0xFF), char(i & 0xFF)};
        frames << LanClient::frame(0x020A, 2, index + content.mid(i * 1300, 1300));
    }
    return frames;
}

double median(std::vector<qint64> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return double(samples[samples.size() / 2]) / 1000.0;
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

// One request at a time, from clients that take turns (the others connected
// and idle): kelvara, then the plain server with as many clients.
std::vector<qint64> getRoundTrips(benchmark::State &state, quint16 port, int clientCount,
                                   int requests)
{
    auto clients = connectClients(port, clientCount);
    const QByteArray request = getRequest();
    std::vector<qint64> samples;
    QElapsedTimer clock;
    for (int i = 0; i < requests; ++i) {
        LanClient &client = *clients[size_t(i) % clients.size()];
        clock.start();
        client.send(request);
        const auto reply = client.readFrame(5000);
        const qint64 took = clock.nsecsElapsed();
        if (!reply || reply->command != 0x0301) {
            state.SkipWithError("no reply");
            break;
        }
        samples.push_back(took);
    }
    return samples;
}

void BM_GetRoundTrip(benchmark::State &state)
{
    auto service = startService();
    const int clients = int(state.range(0));
    // The floor answers with a reply of the panel's own size.
    LanClient probe(service->port());
    probe.send(getRequest());
    const auto sample = probe.readFrame(5000);
    if (!sample) {
        state.SkipWithError("no reply");
        return;
    }
    const QByteArray reply = LanClient::frame(sample->command, sample->type, sample->payload);
    PlainServer floor([reply](int fd) { serveGets(fd, reply); });
    std::vector<qint64> samples;
    std::vector<qint64> floorSamples;
    for (auto _ : state) {
        const auto kelvara = getRoundTrips(state, service->port(), clients, 1000);
        samples.insert(samples.end(), kelvara.begin(), kelvara.end());
        const auto plain = getRoundTrips(state, floor.port(), clients, 1000);
        floorSamples.insert(floorSamples.end(), plain.begin(), plain.end());
        qint64 total = 0;
        for (qint64 took : kelvara)
            total += took;
        state.SetIterationTime(double(total) / 1e9);
    }
    reportLatency(state, samples);
    // How many times the floor's median the panel's is.
    state.counters["floor_median_us"] = median(floorSamples);
    state.counters["ratio"] = median(floorSamples) > 0 ? median(samples) / median(floorSamples) : 0;
}
BENCHMARK(BM_GetRoundTrip)->Arg(1)->Arg(50)->Iterations(2)->UseManualTime()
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

// Milliseconds from the start request to the last block frame read.
qint64 download(benchmark::State &state, quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    LanClient client(port);
    client.send(LanClient::jsonFrame(0x0109, QJsonObject{}));
    const QList<LanReply> frames = client.readFrames(1 + kFileBlocks, 60000);
    if (frames.size() != 1 + kFileBlocks) {
        state.SkipWithError("download incomplete");
        return -1;
    }
    return clock.nsecsElapsed();
}

void BM_Download5MB(benchmark::State &state)
{
    auto service = startService();
    LanClient probe(service->port());
    probe.send(LanClient::jsonFrame(0x0109, QJsonObject{}));
    const auto description = probe.readFrame(5000);
    probe.close();
    if (!description) {
        state.SkipWithError("no description");
        return;
    }
    const QByteArray descriptionFrame =
        LanClient::frame(description->command, description->type, description->payload);
    const QList<QByteArray> blocks = blockFrames();
    PlainServer floor([descriptionFrame, blocks](int fd) { serveDownload(fd, descriptionFrame, blocks); });
    qint64 kelvaraNs = 0;
    qint64 floorNs = 0;
    for (auto _ : state) {
        const qint64 kelvara = download(state, service->port());
        const qint64 plain = download(state, floor.port());
        if (kelvara < 0 || plain < 0)
            break;
        kelvaraNs += kelvara;
        floorNs += plain;
        state.SetIterationTime(double(kelvara) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFileSize));
    const auto megabytesPerSecond = [&](qint64 ns) {
        return ns > 0 ? double(state.iterations()) * kFileSize / 1e6 / (double(ns) / 1e9) : 0;
    };
    state.counters["MBps"] = megabytesPerSecond(kelvaraNs);
    state.counters["floor_MBps"] = megabytesPerSecond(floorNs);
    // How many times the floor's time the panel takes.
    state.counters["ratio"] = floorNs > 0 ? double(kelvaraNs) / double(floorNs) : 0;
}
BENCHMARK(BM_Download5MB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// Resets the peak resident size of the process to its resident size now;
// the resident size then.
qint64 resetPeakKb()
{
    // What earlier runs freed goes back to the system first.
    malloc_trim(0);
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKb("VmRSS:");
}

void turnFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// 32 clients of four addresses, eight each (the most the panel keeps), that
// never read: each asks for a list of 1,024 ids of 206 characters (a reply
// of 282 KB, the longest the reply budget allows) and, when asking again,
// sends 1 MiB of 42-byte gets of that list. The growth of the peak resident
// size; what the service held in all at the end.
struct KeptListRun
{
    qint64 growthKb = 0;
    qint64 heldKb = 0;
    int listsAnswered = 0;
};

KeptListRun keptListNotReading(bool askAgain)
{
    TcpServerManager::Settings settings = LanService::loopback(folder());
    LanService service(settings);
    QStringList ids;
    for (int i = 0; i < 1024; ++i)
        ids << QString::number(i).rightJustified(4, '0').leftJustified(206, 'k');
    const QByteArray list = LanClient::jsonFrame(
        0x0301, QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray::fromStringList(ids)}});
    const QByteArray again = LanClient::frame(0x0301, 1, R"({"ctrl":"get","object":"items"})");
    const QByteArray flood = again.repeated(1024 * 1024 / again.size());
    KeptListRun run;
    const qint64 before = resetPeakKb();
    std::vector<std::unique_ptr<LanClient>> clients;
    for (int i = 0; i < 32; ++i) {
        clients.push_back(std::make_unique<LanClient>(service.port(), 4096, 2 + i / 8));
        clients.back()->send(list);
    }
    turnFor(1000);
    std::vector<qint64> sent(clients.size(), 0);
    for (int round = 0; askAgain && round < 30; ++round) {
        for (size_t i = 0; i < clients.size(); ++i)
            sent[i] += qMax<qint64>(0, clients[i]->sendWhatFits(flood, sent[i]));
        turnFor(100);
    }
    turnFor(1000);
    run.growthKb = statusKb("VmHWM:") - before;
    run.heldKb = service.engine()->budget()->total() / 1024;
    for (auto &client : clients)
        run.listsAnswered += client->readFrame(100).has_value() ? 1 : 0;
    return run;
}

void BM_PeakRssKeptListNotReading(benchmark::State &state)
{
    KeptListRun floor;
    KeptListRun attack;
    for (auto _ : state) {
        // The floor: the same clients ask for their lists once, which the
        // panel keeps for them.
        floor = keptListNotReading(false);
        attack = keptListNotReading(true);
    }
    state.counters["growth_kb"] = double(attack.growthKb);
    state.counters["floor_kb"] = double(floor.growthKb);
    state.counters["ratio"] = floor.growthKb > 0 ? double(attack.growthKb) / double(floor.growthKb) : 0;
    state.counters["held_kb"] = double(attack.heldKb);
    state.counters["lists"] = attack.listsAnswered;
}
BENCHMARK(BM_PeakRssKeptListNotReading)->Iterations(1)->Unit(benchmark::kMillisecond);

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
