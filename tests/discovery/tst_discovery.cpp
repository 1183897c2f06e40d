// UDP discovery as LAN clients meet it: any datagram sent to port 18187 is
// answered by exactly one PanelInfo datagram broadcast to port 8687, with
// the exact bytes of the compact JSON; the flags are read at each reply, the
// address is the last IPv4 address of "wlan0" or else the Wi-Fi manager's,
// and a port that can't be bound is logged.
//
// Runs inside a network namespace of its own with a veth end named "wlan0"
// (192.168.1.20/24) holding the default route, so the broadcast comes back
// to the test's receiver and can't leave.

#include "core/readwriteconfig.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "netnamespace.h"
#include "network/udpserver.h"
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
    void twoDatagramsGetTwoReplies();
    void registrationShowsInTheNextReply();
    void lastIpv4AddressOfWlan0IsTheAddress();
    void withoutAddressOnWlan0TheWifiManagersIsUsed();
    void deviceIdFromWpaCliIsEscapedAsJson();
    void everyDatagramGotExactlyOneReply();

private:
    // Starts discovery (once) and waits until it listens; the test of a
    // port held by another socket runs before.
    bool startDiscovery();
    // Sends the request to the panel's address and waits until every request
    // so far has its reply; the last reply.
    QByteArray ask(const QByteArray &request, int count = 1);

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
    for (int i = 0; i < count; ++i) {
        mClient.writeDatagram(request, QHostAddress(QStringLiteral("192.168.1.20")), kRequestPort);
        ++mRequests;
    }
    if (!QTest::qWaitFor([this] { return mReplies.size() >= mRequests; }, kReplyTimeoutMs))
        return QByteArray("no reply");
    return mReplies.value(mRequests - 1);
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
    QCOMPARE(ask(request), expectedReply("192.168.1.20"));
    QCOMPARE(mReplies.size(), mRequests);
}

void DiscoveryTest::twoDatagramsGetTwoReplies()
{
    QVERIFY(startDiscovery());
    const int before = mReplies.size();
    ask("{}", 2);
    QCOMPARE(mReplies.size(), before + 2);
    QCOMPARE(mReplies.at(before), expectedReply("192.168.1.20"));
    QCOMPARE(mReplies.at(before + 1), expectedReply("192.168.1.20"));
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
    QCOMPARE(mReplies.constLast(), expectedReply("192.168.1.77"));

    QVERIFY2(runIp({"link", "set", "wlan0p", "up"}, &error), qPrintable(error));
    QVERIFY2(runIp({"addr", "add", "192.168.1.20/24", "dev", "wlan0"}, &error), qPrintable(error));
    QVERIFY2(runIp({"route", "replace", "default", "dev", "wlan0"}, &error), qPrintable(error));
    QCOMPARE(ask("{}"), expectedReply("192.168.1.20"));
}

void DiscoveryTest::deviceIdFromWpaCliIsEscapedAsJson()
{
    QVERIFY(startDiscovery());
    mFakes.answer("wpa_cli", "-iwlan0 status",
                  "wpa_state=COMPLETED\naddress=02:00:\"},\"isbound\":true,\"x\":\"\\00:aa\n");
    const QByteArray reply = ask("{}");
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(reply, &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QCOMPARE(object.size(), 8);
    QCOMPARE(object.value("device_id").toString(), QString("0200\"},\"isbound\"true,\"x\"\"\\00aa"));
    QCOMPARE(object.value("isbound"), QJsonValue(false));
    mFakes.answer("wpa_cli", "-iwlan0 status", kStatus);
}

void DiscoveryTest::everyDatagramGotExactlyOneReply()
{
    QVERIFY(startDiscovery());
    // Replies come in the order of the requests, so once the reply to this
    // last one is here, any extra reply to an earlier one is here too.
    ask("last");
    QCOMPARE(mReplies.size(), mRequests);
}

KELVARA_NETNS_TEST_MAIN(QCoreApplication, DiscoveryTest, kWlan0Setup)
#include "tst_discovery.moc"
