// The MQTT get round trip through a local mosquitto: a peer publishes a get
// request on the panel's topic, the panel's session decodes it, reads the
// item and publishes the reply, and the time counts until the reply reaches
// the peer. The items come from a small table, so the figure is the
// session's and the codec's, not the device layer's.

#include "itemtable.h"
#include "mosquittobroker.h"
#include "mqttpeer.h"
#include "network/composeandparsedata.h"
#include "network/qmqttclientclass.h"
#include "tests/codec/codecrig.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const char kUser[] = "panelus";
const char kPassword[] = "Xy7#q=p;W!9z,A";

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

MqttPeer *g_peer = nullptr;
QEventLoop *g_loop = nullptr;
QTimer *g_timeout = nullptr;


QByteArray getRequest(int n)
{
    return requestPayload({{QStringLiteral("request.id"), QString::number(n)},
                           {QStringLiteral("requester.client.id"), QStringLiteral("bench-peer")}});
}

void BM_MqttGetRoundTrip(benchmark::State &state)
{
    std::vector<qint64> samples;
    int n = 0;
    for (auto _ : state) {
        g_peer->clear();
        const QByteArray request = getRequest(++n);
        const qint64 start = MqttPeer::now();
        g_peer->publish(QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs/0x0102"),
                        request);
        // The event loop sleeps until something arrives, as the panel's does.
        g_timeout->start(5000);
        while (g_peer->messages().isEmpty() && g_timeout->isActive())
            g_loop->exec();
        if (g_peer->messages().isEmpty()) {
            state.SkipWithError("no reply");
            break;
        }
        const qint64 took = g_peer->messages().first().arrivalNs - start;
        samples.push_back(took);
        state.SetIterationTime(double(took) / 1e9);
    }
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return double(samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))])
            / 1000.0;
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}
BENCHMARK(BM_MqttGetRoundTrip)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    MosquittoBroker broker;
    if (!broker.start(QLatin1String(kUser), QLatin1String(kPassword))) {
        std::cerr << "no broker: " << broker.error().toStdString() << std::endl;
        return 1;
    }
    ItemTable table;
    table.addItem(1, QStringLiteral("0x0102"), 1);
    QMqttClientClass session;
    session.setIdentitySource([] { return QStringLiteral("A0B1C2D3E4F5"); });
    session.setCodecFactory([&table] {
        return std::make_unique<ComposeAndParseData>(table.view());
    });
    session.doConnectQMqtt(MosquittoBroker::host(), broker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    if (!QTest::qWaitFor([&] { return session.connectState() == QLatin1String("connected"); },
                         15000)
        || !broker.waitForLog(QStringLiteral("/panel/# (QoS 0)"))) {
        std::cerr << "the panel's session did not come up" << std::endl;
        return 1;
    }
    MqttPeer peer(QStringLiteral("bench-peer"));
    if (!peer.connectTo(MosquittoBroker::host(), broker.port(), QLatin1String(kUser),
                        QLatin1String(kPassword))
        || !peer.subscribe(QStringLiteral("$EDC/vorna/bench-peer/panel/REPLY/#"))) {
        std::cerr << "the peer did not come up" << std::endl;
        return 1;
    }
    g_peer = &peer;
    QEventLoop loop;
    g_loop = &loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    g_timeout = &timeout;
    peer.setMessageHook([&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    peer.disconnect();
    session.doDisConnectQMqtt();
    return 0;
}
