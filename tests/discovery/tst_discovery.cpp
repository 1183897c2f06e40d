// UDP discovery as LAN clients meet it: any datagram sent to port 18187 is
// answered by a PanelInfo datagram broadcast to port 8687, with the exact
// bytes of the compact JSON, and datagrams that come together share a reply
// (at most one per interval, flood or not); the flags are read at each
// reply, the address is the last IPv4 address of "wlan0" or else the Wi-Fi
// manager's, the identity is read once per Wi-Fi state, and a port that
// can't be bound is logged.
//
// Runs inside a network namespace of its own with a veth end named "wlan0"
// (192.168.1.20/24) holding the default route, so the broadcast comes back
// to the test's receiver and can't leave.

#include "core/readwriteconfig.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "netnamespace.h"
#include "network/udpserver.h"
#include "network/qtenetworkmanager.h"
#include "network/udpserverthread.h"
#include "tempworkdir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const quint16 kRequestPort = 18187;
const quint16 kReplyPort = 8687;
const int kReplyTimeoutMs = 30000;

const char kStatus[] = "wpa_state=COMPLETED\nip_address=192.168.1.77\naddress=02:00:00:00:00:aa\n";

QByteArray expectedReply(const char *ip, bool registered = false)
{
    return QByteArray(R"({"alias_name":"office_1","customer":"VR20M_board",)")
        + R"("device_id":"0200000000aa","ip":")" + ip + R"(","isbound":false,)"
        + R"("isregister":)" + (registered ? "true" : "false")
        + R"(,"model":"4827","port":"8666"})";
}

} // namespace

class DiscoveryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void portHeldByAnotherSocketIsLogged();
    void anyDatagramGetsOneReply_data();
    void anyDatagramGetsOneReply();
    void datagramsTogetherShareTheirReply_data();
    void datagramsTogetherShareTheirReply();
    void registrationShowsInTheNextReply();
    void lastIpv4AddressOfWlan0IsTheAddress();
    void withoutAddressOnWlan0TheWifiManagersIsUsed();
    void deviceIdFromWpaCliIsEscapedAsJson();
    void noReplyWithoutADatagram();
    void floodGetsFewRepliesAndRealDiscoveryItsOwn();

private:
    // Starts discovery (once) and waits until it listens; the test of a
    // port held by another socket runs before.
    bool startDiscovery();
    // Sends the request to the panel's address `count` times at once, waits
    // for a reply and then until no more come; the last reply.
    QByteArray ask(const QByteArray &request, int count = 1);
    // Waits until no reply has come for a while: the longest a burst's
    // second reply can take.
    void waitForQuiet();

    TempWorkDir mWork;
    FakePrograms mFakes;
    std::unique_ptr<LogCapture> mLog;
    QUdpSocket mReceiver;
    QUdpSocket mClient;
    QList<QByteArray> mReplies;
    int mRequests = 0;
};

void DiscoveryTest::initTestCase()
{
    QVERIFY2(kelvaraInNetworkNamespace(), "not inside the test's network namespace");
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mWork.writeDemoConfig());
    ReadWriteConfig::GetInstance("config.xml");
    mFakes.install({"wpa_cli"});
    mFakes.answer("wpa_cli", "-iwlan0 status", kStatus);

    // A client of the LAN listens for the broadcast on every address.
    QVERIFY(mReceiver.bind(QHostAddress(QHostAddress::AnyIPv4), kReplyPort));
    connect(&mReceiver, &QUdpSocket::readyRead, this, [this] {
        while (mReceiver.hasPendingDatagrams())
            mReplies << mReceiver.receiveDatagram().data();
    });
}

void DiscoveryTest::portHeldByAnotherSocketIsLogged()
{
    // Before discovery starts: a socket that does not share the port.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), kRequestPort,
                        QUdpSocket::DontShareAddress));
    UDPServerThread responder;
    responder.run();
    QCOMPARE(mLog->lines().filter("UDPServer: cannot bind port 18187: ").size(), 1);
}

bool DiscoveryTest::startDiscovery()
{
    UDPServer *server = UDPServer::GetInstance();
    return UDPServer::GetInstance() == server
        && QTest::qWaitFor([] { return udpPortBound(kRequestPort); }, kReplyTimeoutMs);
}

QByteArray DiscoveryTest::ask(const QByteArray &request, int count)
{
    const int before = mReplies.size();
    for (int i = 0; i < count; ++i) {
        mClient.writeDatagram(request, QHostAddress(QStringLiteral("192.168.1.20")), kRequestPort);
        ++mRequests;
    }
    if (!QTest::qWaitFor([&] { return mReplies.size() > before; }, kReplyTimeoutMs))
        return QByteArray("no reply");
    waitForQuiet();
    return mReplies.constLast();
}

void DiscoveryTest::waitForQuiet()
{
    int seen;
    do {
        seen = mReplies.size();
        QTest::qWait(scaledWait(3 * UDPServerThread::kMinReplyIntervalMs));
    } while (mReplies.size() != seen);
}

void DiscoveryTest::anyDatagramGetsOneReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage \x01", 13);
    QTest::newRow("json") << QByteArray(R"({"cmd":"discover","device":"phone"})");
    QTest::newRow("large") << QByteArray(8000, 'x');
}

void DiscoveryTest::anyDatagramGetsOneReply()
{
    QFETCH(QByteArray, request);
    QVERIFY(startDiscovery());
    QVERIFY(mLog->contains("==========UDPServer==========="));
    const int before = mReplies.size();
    QCOMPARE(ask(request), expectedReply("192.168.1.20"));
    QCOMPARE(mReplies.size(), before + 1);
}

// One reply at once, and one more at the end of the interval for what came
// after it: never more, and the last is sent after the last datagram came.
void DiscoveryTest::datagramsTogetherShareTheirReply_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("two") << 2;
    QTest::newRow("fifty") << 50;
}

void DiscoveryTest::datagramsTogetherShareTheirReply()
{
    QFETCH(int, count);
    QVERIFY(startDiscovery());
    const int before = mReplies.size();
    QCOMPARE(ask("{}", count), expectedReply("192.168.1.20"));
    QVERIFY(mReplies.size() - before >= 1);
    QVERIFY(mReplies.size() - before <= 2);
    QCOMPARE(mReplies.at(before), expectedReply("192.168.1.20"));
}

void DiscoveryTest::registrationShowsInTheNextReply()
{
    QVERIFY(startDiscovery());
    ReadWriteConfig::GetInstance()->setRegisterStates(true);
    QCOMPARE(ask("{}"), expectedReply("192.168.1.20", true));
    ReadWriteConfig::GetInstance()->setRegisterStates(false);
    QCOMPARE(ask("{}"), expectedReply("192.168.1.20"));
}

void DiscoveryTest::lastIpv4AddressOfWlan0IsTheAddress()
{
    QVERIFY(startDiscovery());
    QString error;
    QVERIFY2(runIp({"addr", "add", "10.0.0.7/8", "dev", "wlan0"}, &error), qPrintable(error));
    QCOMPARE(ask("{}"), expectedReply("10.0.0.7"));
    QVERIFY2(runIp({"addr", "del", "10.0.0.7/8", "dev", "wlan0"}, &error), qPrintable(error));
    QCOMPARE(ask("{}"), expectedReply("192.168.1.20"));
}

void DiscoveryTest::withoutAddressOnWlan0TheWifiManagersIsUsed()
{
    QVERIFY(startDiscovery());
    QString error;
    // The broadcast keeps its road through "wlan0", now without an address.
    // The peer end goes down meanwhile: a broadcast from no address would
    // come back through it as a second copy.
    QVERIFY2(runIp({"addr", "flush", "dev", "wlan0"}, &error), qPrintable(error));
    QVERIFY2(runIp({"link", "set", "wlan0p", "down"}, &error), qPrintable(error));
    QVERIFY2(runIp({"route", "replace", "default", "dev", "wlan0"}, &error), qPrintable(error));
    const int before = mReplies.size();
    mClient.writeDatagram("{}", QHostAddress::LocalHost, kRequestPort);
    ++mRequests;
    QVERIFY(QTest::qWaitFor([&] { return mReplies.size() > before; }, kReplyTimeoutMs));
    waitForQuiet();
    QCOMPARE(mReplies.constLast(), expectedReply("192.168.1.77"));

    QVERIFY2(runIp({"link", "set", "wlan0p", "up"}, &error), qPrintable(error));
    QVERIFY2(runIp({"addr", "add", "192.168.1.20/24", "dev", "wlan0"}, &error), qPrintable(error));
    QVERIFY2(runIp({"route", "replace", "default", "dev", "wlan0"}, &error), qPrintable(error));
    QCOMPARE(ask("{}"), expectedReply("192.168.1.20"));
}

void DiscoveryTest::deviceIdFromWpaCliIsEscapedAsJson()
{
    QVERIFY(startDiscovery());
    // The identity is read again when the Wi-Fi state changes, which the
    // Wi-Fi manager's poll sees.
    mFakes.answer("wpa_cli", "-iwlan0 status",
                  "wpa_state=ASSOCIATED\naddress=02:00:\"},\"isbound\":true,\"x\":\"\\00:aa\n");
    QByteArray reply;
    QVERIFY(QTest::qWaitFor([&] { return (reply = ask("{}")) != expectedReply("192.168.1.20"); },
                            kReplyTimeoutMs));
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(reply, &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QCOMPARE(object.size(), 8);
    QCOMPARE(object.value("device_id").toString(), QString("0200\"},\"isbound\"true,\"x\"\"\\00aa"));
    QCOMPARE(object.value("isbound"), QJsonValue(false));
    mFakes.answer("wpa_cli", "-iwlan0 status", kStatus);
    QVERIFY(QTest::qWaitFor([&] { return ask("{}") == expectedReply("192.168.1.20"); },
                            kReplyTimeoutMs));
}

void DiscoveryTest::noReplyWithoutADatagram()
{
    QVERIFY(startDiscovery());
    const int before = mReplies.size();
    ask("last");
    QCOMPARE(mReplies.size(), before + 1);
    QVERIFY(mReplies.size() <= mRequests);
}

// A flood of datagrams runs wpa_cli no more than before it and is answered
// by at most one broadcast per interval; the discovery of a real app after
// it gets its reply at once, with the same bytes as ever.
void DiscoveryTest::floodGetsFewRepliesAndRealDiscoveryItsOwn()
{
    QVERIFY(startDiscovery());
    QCOMPARE(ask("{}"), expectedReply("192.168.1.20"));
    // The Wi-Fi manager's own poll runs wpa_cli too; leave it out.
    mFakes.clearCalls();
    const int before = mReplies.size();
    QElapsedTimer clock;
    clock.start();
    const int flood = 20000;
    for (int i = 0; i < flood; ++i)
        mClient.writeDatagram("{}", QHostAddress(QStringLiteral("192.168.1.20")), kRequestPort);
    waitForQuiet();
    const int replies = mReplies.size() - before;
    QVERIFY(replies >= 1);
    QVERIFY2(replies <= clock.elapsed() / UDPServerThread::kMinReplyIntervalMs + 1,
             qPrintable(QString("%1 replies in %2 ms").arg(replies).arg(clock.elapsed())));
    const int polls = clock.elapsed() / QTENetworkManager::kPollIntervalMs + 1;
    QVERIFY2(mFakes.argvs("wpa_cli").size() <= polls,
             qPrintable(QString("wpa_cli ran %1 times").arg(mFakes.argvs("wpa_cli").size())));

    const int settled = mReplies.size();
    clock.restart();
    mClient.writeDatagram("{}", QHostAddress(QStringLiteral("192.168.1.20")), kRequestPort);
    QVERIFY(QTest::qWaitFor([&] { return mReplies.size() > settled; }, kReplyTimeoutMs));
    QVERIFY2(clock.elapsed() < scaledWait(1000), qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QCOMPARE(mReplies.at(settled), expectedReply("192.168.1.20"));
}

KELVARA_NETNS_TEST_MAIN(QCoreApplication, DiscoveryTest, kWlan0Setup)
#include "tst_discovery.moc"
