// The network bring-up as the main page drives it, call by call: the Wi-Fi
// state passed to wifiStatusChanged and the address that wpa_cli reports at
// that call decide when the LAN service and discovery start (on the first
// "COMPLETED" with an address, once for the process), when dhcpcd renews the
// lease (every fourth unchanged call while "COMPLETED" stays without an
// address) and when the MQTT session is dropped (once, when the link leaves
// "COMPLETED"). Without cloud settings the reachability check only logs.
//
// Runs inside a network namespace of its own with a veth end named "wlan0"
// (192.168.1.20/24) holding the default route, so the LAN service and
// discovery listen on their real ports and discovery's broadcast comes back
// to the test and can't leave.

#include "bringuprig.h"
#include "core/changeitemstate.h"
#include "logcapture.h"
#include "netnamespace.h"
#include "network/qmqttclientandregistedeviceconfig.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const char kCompleted[] = "COMPLETED";
const char kAddress[] = "192.168.1.20";
const char kMqttDropped[] = "mqtt disConnect.............";
const quint16 kLanPort = 8666;
const quint16 kDiscoveryPort = 18187;
const quint16 kDiscoveryReplyPort = 8687;

QStringList repeated(const QString &text, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << text;
    return list;
}

} // namespace

class BringUpTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void eachCallActsOnStateAddressAndCount_data();
    void eachCallActsOnStateAddressAndCount();
    void lanServicesAnswerOncePerRequestAfterMoreAddresses();
    void reachabilityCheckWithoutCloudSettingsOnlyLogs_data();
    void reachabilityCheckWithoutCloudSettingsOnlyLogs();
    void onlineFlagIsStoredWhenItChanges();

private:
    bool connectMqtt();
    // The LAN service accepts a client and discovery answers one datagram
    // with one reply.
    bool lanServicesAnswer();
    bool lanServicesAbsent();

    BringUpRig mRig;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    QMqttClientAndRegisteDeviceConfig *mBringUp = nullptr;
    QUdpSocket mReceiver;
    QList<QByteArray> mReplies;
};

void BringUpTest::initTestCase()
{
    QVERIFY2(kelvaraInNetworkNamespace(), "not inside the test's network namespace");
    mLog = std::make_unique<LogCapture>();
    QVERIFY2(mRig.start(), qPrintable(mRig.error()));
    mItems = std::make_unique<ChangeItemState>();
    mBringUp = QMqttClientAndRegisteDeviceConfig::GetInstance();
    QVERIFY(!mBringUp->cloudSettings().complete);

    // A client of the LAN listens for discovery's broadcast.
    QVERIFY(mReceiver.bind(QHostAddress(QHostAddress::AnyIPv4), kDiscoveryReplyPort));
    connect(&mReceiver, &QUdpSocket::readyRead, this, [this] {
        while (mReceiver.hasPendingDatagrams())
            mReplies << mReceiver.receiveDatagram().data();
    });
}

void BringUpTest::cleanupTestCase()
{
    mBringUp->mqttClient()->dropConnection();
    mRig.shutDown();
    // dhcpcd and wpa_cli ran only as the fakes.
    QVERIFY(mRig.fakes.refused().isEmpty());
}

void BringUpTest::init()
{
    // Each case starts from what the coordinator starts with.
    mBringUp->isDoConnectWork.clear();
    mBringUp->m_lastIpAddress.clear();
    mBringUp->m_unchangedPollCount = 0;
    mBringUp->isNetworkOnline = false;
    mRig.fakes.clearCalls();
}

bool BringUpTest::connectMqtt()
{
    QMqttClientClass *session = mBringUp->mqttClient();
    session->doConnectQMqtt(MosquittoBroker::host(), mRig.broker.port(),
                            QLatin1String(BringUpRig::kUser),
                            QLatin1String(BringUpRig::kPassword));
    return QTest::qWaitFor(
        [session] { return session->connectState() == QLatin1String("connected"); },
        BringUpRig::kWaitMs);
}

bool BringUpTest::lanServicesAnswer()
{
    QTcpSocket client;
    client.connectToHost(QHostAddress(QLatin1String(kAddress)), kLanPort);
    if (!client.waitForConnected(BringUpRig::kWaitMs))
        return false;
    if (!QTest::qWaitFor([] { return udpPortBound(kDiscoveryPort); }, BringUpRig::kWaitMs))
        return false;
    // Replies come in the order of the requests: once the second one's is
    // here, a second reply to the first would be here too.
    const int before = mReplies.size();
    QUdpSocket phone;
    for (const QByteArray &request : {QByteArray("{}"), QByteArray("last")}) {
        const int expected = mReplies.size() + 1;
        phone.writeDatagram(request, QHostAddress(QLatin1String(kAddress)), kDiscoveryPort);
        if (!QTest::qWaitFor([&] { return mReplies.size() >= expected; }, BringUpRig::kWaitMs))
            return false;
    }
    return mReplies.size() == before + 2;
}

bool BringUpTest::lanServicesAbsent()
{
    QTcpSocket client;
    client.connectToHost(QHostAddress(QLatin1String(kAddress)), kLanPort);
    const bool refused = !client.waitForConnected(BringUpRig::kWaitMs)
        && client.error() == QAbstractSocket::ConnectionRefusedError;
    return refused && !udpPortBound(kDiscoveryPort);
}

void BringUpTest::eachCallActsOnStateAddressAndCount_data()
{
    // Calls: one state and one address each. dhcpAt and droppedAt: the
    // numbers of the calls (from 1) that ran dhcpcd and that dropped the
    // MQTT session, which is connected when a row starts. The LAN services
    // run until the process ends, so the rows without an address come first.
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QList<int>>("dhcpAt");
    QTest::addColumn<QList<int>>("droppedAt");
    QTest::addColumn<bool>("lanServices");

    const QString c = QLatin1String(kCompleted);
    const QString a = QLatin1String(kAddress);
    QTest::newRow("no state read yet") << repeated(QString(), 10) << repeated(QString(), 10)
                                       << QList<int>{} << QList<int>{} << false;
    QTest::newRow("completed without an address")
        << repeated(c, 10) << repeated(QString(), 10) << QList<int>{5, 9} << QList<int>{}
        << false;
    // A change does not reset the count: the renewal comes two calls after
    // the link is back.
    QTest::newRow("link lost for one call")
        << (repeated(c, 3) + QStringList{"SCANNING"} + repeated(c, 4))
        << repeated(QString(), 8) << QList<int>{7} << QList<int>{4} << false;
    QTest::newRow("scanning, then disconnected")
        << (repeated(c, 2) + repeated("SCANNING", 3) + QStringList{"DISCONNECTED"})
        << repeated(QString(), 6) << QList<int>{} << QList<int>{3} << false;
    QTest::newRow("state in lower case")
        << QStringList{c, "completed", "completed"} << repeated(QString(), 3) << QList<int>{}
        << QList<int>{2} << false;
    QTest::newRow("completed with an address")
        << repeated(c, 10) << repeated(a, 10) << QList<int>{} << QList<int>{} << true;
    QTest::newRow("address changes while completed")
        << repeated(c, 4) << QStringList{a, a, "10.0.0.5", "10.0.0.5"} << QList<int>{}
        << QList<int>{} << true;
    QTest::newRow("lease lost while completed")
        << repeated(c, 7) << (repeated(a, 2) + repeated(QString(), 5)) << QList<int>{6}
        << QList<int>{} << true;
    QTest::newRow("link lost with an address")
        << QStringList{c, c, "ASSOCIATING", "ASSOCIATING", c} << repeated(a, 5) << QList<int>{}
        << QList<int>{3} << true;
}

void BringUpTest::eachCallActsOnStateAddressAndCount()
{
    QFETCH(QStringList, states);
    QFETCH(QStringList, addresses);
    QFETCH(QList<int>, dhcpAt);
    QFETCH(QList<int>, droppedAt);
    QFETCH(bool, lanServices);
    QCOMPARE(addresses.size(), states.size());
    if (!lanServices)
        QVERIFY(lanServicesAbsent());
    QVERIFY(connectMqtt());
    const int disconnectsBefore = mRig.sessionDisconnects();

    QList<int> ranDhcp;
    QList<int> dropped;
    for (int i = 0; i < states.size(); ++i) {
        mRig.setLink(states.at(i), addresses.at(i));
        const int dhcpBefore = mRig.fakes.argvs(QStringLiteral("dhcpcd")).size();
        const int droppedBefore = mLog->count(QLatin1String(kMqttDropped));
        mItems->wifiStatusChanged(states.at(i));
        if (mRig.fakes.argvs(QStringLiteral("dhcpcd")).size() > dhcpBefore)
            ranDhcp << i + 1;
        if (mLog->count(QLatin1String(kMqttDropped)) > droppedBefore)
            dropped << i + 1;
    }
    QCOMPARE(ranDhcp, dhcpAt);
    QCOMPARE(dropped, droppedAt);
    for (const QStringList &argv : mRig.fakes.argvs(QStringLiteral("dhcpcd")))
        QCOMPARE(argv, (QStringList{"dhcpcd", "wlan0"}));
    QCOMPARE(mBringUp->isDoConnectWork, states.constLast());
    QCOMPARE(mBringUp->m_lastIpAddress, addresses.constLast());

    const QString session = mBringUp->mqttClient()->connectState();
    if (droppedAt.isEmpty()) {
        QCOMPARE(session, QStringLiteral("connected"));
    } else {
        QCOMPARE(session, QStringLiteral("disConnect"));
        // The broker saw the panel leave, once.
        QVERIFY(mRig.broker.waitForLog(
            QStringLiteral("Client %1 disconnected.").arg(MosquittoClient::clientId()),
            BringUpRig::kWaitMs, disconnectsBefore + 1));
        QCOMPARE(mRig.sessionDisconnects(), disconnectsBefore + 1);
    }
    QVERIFY(lanServices ? lanServicesAnswer() : lanServicesAbsent());

    // The next row counts from a broker that has seen this session end.
    const int left = mRig.sessionDisconnects();
    if (session == QLatin1String("connected")) {
        mBringUp->mqttClient()->dropConnection();
        QVERIFY(mRig.broker.waitForLog(
            QStringLiteral("Client %1 disconnected.").arg(MosquittoClient::clientId()),
            BringUpRig::kWaitMs, left + 1));
    }
}

void BringUpTest::lanServicesAnswerOncePerRequestAfterMoreAddresses()
{
    const QString c = QLatin1String(kCompleted);
    for (const char *address : {"192.168.1.20", "10.0.0.5", "172.20.1.9", "192.168.1.20"}) {
        mRig.setLink(c, QLatin1String(address));
        mItems->wifiStatusChanged(c);
        mItems->wifiStatusChanged(QStringLiteral("SCANNING"));
    }
    QVERIFY(lanServicesAnswer());
}

void BringUpTest::reachabilityCheckWithoutCloudSettingsOnlyLogs_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("noCloudLines");
    QTest::newRow("link up") << QString::fromLatin1(kCompleted) << 1;
    QTest::newRow("link down") << QStringLiteral("DISCONNECTED") << 0;
}

void BringUpTest::reachabilityCheckWithoutCloudSettingsOnlyLogs()
{
    QFETCH(QString, state);
    QFETCH(int, noCloudLines);
    mBringUp->isDoConnectWork = state;
    QSignalSpy results(mItems.get(), &ChangeItemState::sigLookUpHostResult);
    const int connections = mRig.brokerConnections();
    mLog->clear();
    mItems->onNetWorkSlot();
    QCOMPARE(mLog->count(QStringLiteral("===============onNetWorkSlot===============")), 1);
    QCOMPARE(mLog->count(QStringLiteral("No cloud settings: no reachability check")), noCloudLines);
    // No lookup was started, so no answer can come.
    QCOMPARE(results.size(), 0);
    QCOMPARE(mBringUp->mqttClient()->connectState(), QStringLiteral("disConnect"));
    QCOMPARE(mRig.brokerConnections(), connections);
}

void BringUpTest::onlineFlagIsStoredWhenItChanges()
{
    mLog->clear();
    for (bool online : {true, true, false})
        mItems->onNetWorkOnlineStates(online);
    const QStringList lines = mLog->lines().filter(QRegularExpression("^(#####|\\$\\$\\$)"));
    QCOMPARE(lines, (QStringList{"#####isOnline = true", "$$$$$$$isNetworkOnline = false",
                                 "#####isOnline = true", "#####isOnline = false",
                                 "$$$$$$$isNetworkOnline = true"}));
    QVERIFY(!mBringUp->isNetworkOnline);
}

KELVARA_NETNS_TEST_MAIN(QCoreApplication, BringUpTest, kWlan0Setup)
#include "tst_bringup.moc"
