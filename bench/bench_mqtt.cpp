// The MQTT get round trip through a local mosquitto: a peer publishes a get
// request on the panel's topic, the panel's session decodes it, reads the
// item and publishes the reply, and the time counts until the reply reaches
// the peer. The items come from a small table, so the figure is the
// session's and the codec's, not the device layer's. Then the same gets amid
// a flood of short page requests, flat out from another client: how many
// are answered, and how fast.

#include "itemtable.h"
#include "mosquittobroker.h"
#include "mqttflood.h"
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

MosquittoBroker *g_broker = nullptr;
MqttPeer *g_peer = nullptr;
QEventLoop *g_loop = nullptr;
QTimer *g_timeout = nullptr;


QByteArray getRequest(const QString &id)
{
    return requestPayload({{QStringLiteral("request.id"), id},
                           {QStringLiteral("requester.client.id"), QStringLiteral("bench-peer")}});
}

void BM_MqttGetRoundTrip(benchmark::State &state)
{
    std::vector<qint64> samples;
    int n = 0;
    for (auto _ : state) {
        g_peer->clear();
        const QByteArray request = getRequest(QString::number(++n));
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

// Gets ten times a second while one client publishes 949-byte page requests
// as fast as the broker takes them, far more than the panel answers. A get
// not answered within 5 s counts 5 s. Counters: the gets answered, those
// that reached the panel at all (the broker drops whatever it can't pass on
// as fast as the flood comes, requests and flood alike; its log tells), the
// flood's rate, and the answered gets' round trip.
void BM_MqttGetAmidFlood(benchmark::State &state)
{
    const QString getTopic = QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs/0x0102");
    const QString passedOn = QStringLiteral("Sending PUBLISH to %1 (d0, q0, r0, m0, '%2'")
                                     .arg(MosquittoClient::clientId(), getTopic);
    const int passedBefore = g_broker->logCount(passedOn);
    MqttFlood flood;
    if (!flood.start(g_broker->port(), QStringLiteral("bench-flood"), QLatin1String(kUser),
                     QLatin1String(kPassword),
                     QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/GET/page/3"),
                     pageRequestOfSize(949, QStringLiteral("bench-flood")))) {
        state.SkipWithError(qPrintable(flood.error()));
        return;
    }
    QTest::qWait(1000);
    const qint64 floodStart = MqttPeer::now();
    const qint64 floodSentBefore = flood.sent();

    std::vector<qint64> samples;
    int asked = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("flood-%1").arg(++asked);
        const qint64 start = MqttPeer::now();
        g_peer->publish(getTopic, getRequest(id));
        const auto reply = [&]() -> qint64 {
            for (const MqttPeer::Message &m : g_peer->messages()) {
                if (m.topic.endsWith(QLatin1Char('/') + id))
                    return m.arrivalNs;
            }
            return -1;
        };
        g_timeout->start(5000);
        while (reply() < 0 && g_timeout->isActive())
            g_loop->exec();
        const qint64 arrival = reply();
        if (arrival >= 0)
            samples.push_back(arrival - start);
        state.SetIterationTime(arrival >= 0 ? double(arrival - start) / 1e9 : 5.0);
        QTest::qWait(100);
    }
    const double floodSeconds = double(MqttPeer::now() - floodStart) / 1e9;
    const qint64 floodSent = flood.sent() - floodSentBefore;
    flood.stop();
    state.counters["asked"] = asked;
    state.counters["answered"] = double(samples.size());
    state.counters["reached_panel"] = g_broker->logCount(passedOn) - passedBefore;
    state.counters["flood_per_s"] = double(floodSent) / floodSeconds;
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = double(samples[samples.size() / 2]) / 1e6;
    state.counters["slowest_ms"] = double(samples.back()) / 1e6;
}
BENCHMARK(BM_MqttGetAmidFlood)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    g_broker = &broker;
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
