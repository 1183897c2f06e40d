// The serial bus: parser throughput, and the latency from a queued frame and
// from an item command to the frame's last byte at the board, and from a
// board's status frame to the relay table, over a pseudo-terminal.

#include "benchrig.h"
#include "bus/commanager.h"
#include "bus/comreceive.h"
#include "buspeer.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace {

// Set by main before the benchmarks run and used by them without a null check. The object lives on
// main's stack, so it outlasts each run.
BusPeer *g_peer = nullptr;

// The byte stream is built once, outside the timed loop, so the time is the parser's alone. One
// comReceive takes all passes, so whatever state a pass leaves in it meets the next one.
void BM_ParserThroughput(benchmark::State &state)
{
    QByteArray stream;
    for (int i = 0; i < 100; ++i) {
        stream += BusPeer::statusFrame(uchar(i), 0x01, 0x0F, uchar(i & 0x0F), 0, 2);
        stream += "\x00\x56";
    }
    comReceive rx(nullptr);
    for (auto _ : state)
        rx.parseBytes(stream.constData(), stream.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_ParserThroughput);

// Times `send` from its call to the frame's last byte at the board.
template <typename Send>
void measureToWire(benchmark::State &state, Send send)
{
    // Shared by the queue and the item command benchmarks, which differ only in what `send` does.
    std::vector<qint64> samples;
    for (auto _ : state) {
        // Drops earlier frames, so that the first frame found below belongs to this pass.
        g_peer->clear();
        QThread::msleep(2); // let the send thread go idle again
        const qint64 start = BusPeer::now();
        send();
        if (!g_peer->waitForFrames(1, 2000)) {
            state.SkipWithError("frame never arrived");
            break;
        }
        // The end is the arrival time stored with the frame, not the moment waitForFrames returns,
        // so a late wake-up here adds nothing.
        const qint64 took = g_peer->frames().first().arrivalNs - start;
        samples.push_back(took);
        // Manual time is given in seconds: 1,500,000 ns become 0.0015.
        state.SetIterationTime(double(took) / 1e9);
    }
    reportLatency(state, samples);
}

void BM_QueueToWire(benchmark::State &state)
{
    comManager *m = comManager::GetInstance();
    const QByteArray frame = BusPeer::frame(0x01, 0x02, 0x01, QByteArray::fromHex("010100"));
    tsenddata entry;
    entry.type = 1;
    memcpy(entry.data, frame.constData(), size_t(frame.size()));
    // The frame is built and copied before the loop; the timed part holds only the queue lookup
    // and the hand-over.
    measureToWire(state, [&] {
        entry.queue = m->GetCurSendQueue();
        m->AddSendData(entry);
    });
}
// With manual time the sleep and the clearing between passes stay out of the figure.
BENCHMARK(BM_QueueToWire)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StatusToRelayTable(benchmark::State &state)
{
    std::vector<qint64> samples;
    uchar value = 0;
    for (auto _ : state) {
        // Flips between 1 and 0, so each frame asks for a change. With a constant value the wait
        // below would end at once on the old table entry.
        value ^= 0x01;
        QThread::msleep(2);
        const QByteArray frame = BusPeer::statusFrame(0x50, 0x01, 0x01, value, 0, 2);
        g_peer->write(frame);
        const qint64 start = BusPeer::now();
        // Polls without sleeping, since a sleep would round the latency up to its own length. The
        // limit is 2 s in nanoseconds.
        while (getrelaymapdata(0x50, 0x01) != value) {
            if (BusPeer::now() - start > 2000LL * 1000 * 1000) {
                state.SkipWithError("status frame never reached the relay table");
                break;
            }
        }
        const qint64 took = BusPeer::now() - start;
        samples.push_back(took);
        state.SetIterationTime(double(took) / 1e9);
    }
    reportLatency(state, samples);
}
BENCHMARK(BM_StatusToRelayTable)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ItemCommandToWire(benchmark::State &state)
{
    devicesManager *registry = devicesManager::GetInstance();
    int on = 0;
    measureToWire(state, [&] {
        // Alternates 1, 0, 1, so a command never repeats the state before it. The id must be the
        // one main registers.
        on ^= 1;
        registry->SetItemState(QStringLiteral("0x0101"), on);
    });
}
BENCHMARK(BM_ItemCommandToWire)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietLog);
    // The send thread dumps every frame on standard output.
    if (!freopen("/dev/null", "w", stdout))
        return 1;

    // Comes before the manager's setup because it supplies the port name the manager opens.
    BusPeer peer;
    g_peer = &peer;
    devicesManager *registry = devicesManager::GetInstance();
    registry->InitDevicesData(QStringLiteral("light"), 1, QStringLiteral("hall"), 1,
                              QStringLiteral("0x0101"), QString(), 8,
                              QStringLiteral("relay:0x05;index:0x03"));
    registry->CreateAllDevices();
    comManager::GetInstance()->setPortName(peer.portName());
    comManager::GetInstance()->comThreadStart();
    // Waits without a limit until the port is open, so that the first pass doesn't time the
    // opening.
    while (!comManager::GetInstance()->isPortOpen())
        QThread::msleep(10);

    runBenchmarksAndExit(argc, argv);
}
