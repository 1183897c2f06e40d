// The LAN service as the program starts it: the process-wide service on
// port 8666 of every address, IPv4 and IPv6, created by the first page power
// item push and shared with the Wi-Fi bring-up's later call. It runs inside
// a network namespace of its own (loopback only, with IPv6 addresses the
// test gives it), so that parallel runs and the machine's own services can't
// collide with the fixed port.

#include "core/changeitemstate.h"
#include "lanclient.h"
#include "logcapture.h"
#include "network/tcpservermanager.h"
#include "netnamespace.h"
#include "tempworkdir.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>
#include <vector>

class LanPortTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void serviceListensOnPort8666OfEveryAddress();
    void powerItemStartsTheServiceOnceAndPushesToItsClients();
    void ipv6ClientsOfOneNetworkCountAsOneAddress();

private:
    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
};

void LanPortTest::initTestCase()
{
    QVERIFY2(kelvaraInNetworkNamespace(), "not inside the test's network namespace");
    mLog = std::make_unique<LogCapture>();
    mItems = std::make_unique<ChangeItemState>();
    mItems->InitItemLocalState(1, "0x0101", 1, 8);
    mItems->InitItemLocalState(1, "0x0117", 0, 17);
}

void LanPortTest::serviceListensOnPort8666OfEveryAddress()
{
    TcpServerManager *service = TcpServerManager::GetInstance();
    QTRY_COMPARE(service->listeningPort(), quint16(8666));
    QCOMPARE(TcpServerManager::GetInstance(), service);
    QCOMPARE(service->engine()->transObjects().size(), 5);

    LanClient client(8666);
    QVERIFY(client.isConnected());
    QVERIFY(client.send(LanClient::jsonFrame(
        0x0301, QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray{"0x0101"}}})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->command, 0x0301);
    QVERIFY(reply->trailerOk);
}

void LanPortTest::powerItemStartsTheServiceOnceAndPushesToItsClients()
{
    TcpServerManager *service = TcpServerManager::GetInstance();
    LanClient client(8666);
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 2);
    mItems->SetArcPowerItemState(1, "0x0117", 1);
    QCOMPARE(TcpServerManager::GetInstance(), service);
    const auto push = client.readFrame();
    QVERIFY(push.has_value());
    QCOMPARE(push->command, 0x0302);
    QCOMPARE(LanClient::decodeIot(push->payload)->body,
             QString(R"({"items":[{"itemid":"0x0117","status":"on"}]})"));
    // One listener and one pool for the whole process.
    QCOMPARE(mLog->count("AddClientTransThreads thread:  0"), 1);
}

void LanPortTest::ipv6ClientsOfOneNetworkCountAsOneAddress()
{
    // Ten addresses of one /64 on loopback, and one of another.
    const QString network = "2001:db8:5:6::";
    const QHostAddress server(network + "1");
    QString error;
    for (int host = 1; host <= 10; ++host)
        QVERIFY2(runIp({"-6", "addr", "add", network + QString::number(host, 16) + "/64", "dev", "lo", "nodad"}, &error),
                 qPrintable(error));
    QVERIFY2(runIp({"-6", "addr", "add", "2001:db8:5:7::2/64", "dev", "lo", "nodad"}, &error),
             qPrintable(error));
    TcpServerManager *service = TcpServerManager::GetInstance();
    QTRY_COMPARE(service->listeningPort(), quint16(8666));
    QSignalSpy adopted(service->engine(), &netEngine::evt_NewClientConnected);
    LanClient elsewhere(server, 8666, QHostAddress("2001:db8:5:7::2"));
    QTRY_COMPARE(adopted.count(), 1);

    // One host with as many addresses as it likes: its clients count
    // together, and the ninth takes the place of the first, which never
    // completed a frame.
    std::vector<std::unique_ptr<LanClient>> clients;
    for (int host = 2; host <= 10; ++host) {
        clients.push_back(std::make_unique<LanClient>(server, 8666, QHostAddress(network + QString::number(host, 16))));
        QVERIFY(clients.back()->isConnected());
        if (host < 10)
            QTRY_COMPARE(adopted.count(), host);
    }
    QVERIFY(clients.front()->waitClosedByPanel());
    const QByteArray get = LanClient::jsonFrame(
        0x0301, QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray{"0x0101"}}});
    for (LanClient *client : {clients.back().get(), clients.at(1).get(), &elsewhere}) {
        QVERIFY(client->send(get));
        const auto reply = client->readFrame();
        QVERIFY(reply.has_value());
        QCOMPARE(reply->command, 0x0301);
    }
    QCOMPARE(mLog->linesStartingWith("(").filter(", its place taken by a new client of 2001:db8:5:6::a, closed.").size(), 1);
}

// Runs itself again inside a new network namespace with loopback up.
KELVARA_NETNS_TEST_MAIN(QCoreApplication, LanPortTest, kLoopbackSetup)

#include "tst_lanport.moc"
