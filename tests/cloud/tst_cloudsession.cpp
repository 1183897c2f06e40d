// The cloud bring-up as the panel core drives it, against a real mosquitto
// and a local HTTPS server: the coordinator on the settings of "cloud.conf"
// connects MQTT and logs in; the token leads to the registration under the
// device identity and the login's scope; the result lands in "config.xml"
// (rewritten only when the flag changes); the session answers a remote read
// through the panel's own controller; and no log line ever holds the
// password or the token.

#include "core/changeitemstate.h"
#include "core/readwriteconfig.h"
#include "fakeprograms.h"
#include "httpsserver.h"
#include "iotpayload.pb.h"
#include "logcapture.h"
#include "mosquittobroker.h"
#include "mqttpeer.h"
#include "network/loginnetworkmanager.h"
#include "network/qmqttclientandregistedeviceconfig.h"
#include "tempworkdir.h"
#include "testcertificates.h"
#include "testmain.h"
#include "tests/codec/codecrig.h"

#include <QFile>
#include <QtTest>

#include <memory>
#include <string>

namespace {

// Runs the coordinator against a real broker and a local HTTPS server and checks what reaches
// them, the log and the config file. initTestCase() starts both servers before it writes
// cloud.conf, because their ports go into it, and the coordinator is then made from that file.
// Before each test init() restores answers under which login and registration succeed. The config
// file, the broker's log and the server's list of requests carry over between tests, so tests set
// the flag they start from and compare counts taken before and after.
const char kUser[] = "panelus";
// The password holds '#', '=' and ';', characters at which a reader of key=value lines might cut
// the value. The exact login body checked in the first test shows that it arrives whole.
const char kPassword[] = "Xy7#q=p;W!9z,A";
const char kScope[] = "AbCdE123456";
// Three parts joined by dots. The first test searches the log for the middle part as well as for
// the whole, so a partly printed token is found too.
const char kToken[] = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0.tOkEn";
const int kWaitMs = 20000;
// Long enough for a request or a connection that should not come to show.
const int kQuietMs = 1500;

// The flag starts as false, so the true that the first test waits for must have been written by
// the registration.
const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <properties>
    <deviceid>0x01</deviceid>
  </properties>
  <panel>
    <isregister>false</isregister>
    <isbound>false</isbound>
  </panel>
</config>
)";

const char kLoginPath[] = "/wapi/v1/authentication/user";

// Reads the file itself and not ReadWriteConfig, so it sees what was saved and not what is held in
// memory. The opening tag is 12 characters long, which is why the value begins at start + 12. If a
// tag is missing or the two are in the wrong order, the result is "(none)", which matches neither
// "true" nor "false".
QString isRegisterInFile(const TempWorkDir &dir)
{
    const QByteArray text = dir.readFile(QStringLiteral("config.xml"));
    const int start = text.indexOf("<isregister>");
    const int end = text.indexOf("</isregister>");
    if (start < 0 || end < start)
        return QStringLiteral("(none)");
    return QString::fromUtf8(text.mid(start + 12, end - start - 12));
}

} // namespace

class CloudSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void bringUpRegistersAndAnswersWithoutLoggingSecrets();
    void registrationFlagIsSavedOnlyWhenItChanges();
    void refusedLoginStoresFalseAndDoesNotRegister();
    void untrustedServerFailsWithoutRegistration();
    void withoutSettingsNothingIsTried();
    void connectAndDisconnectActOnlyWhenTheyCan();

private:
    void respond(const QByteArray &loginAnswer, const QByteArray &registrationAnswer);
    QByteArray cloudConf(quint16 restPort) const;

    // Held by pointer, like the fake programs below, so that cleanupTestCase() decides when each
    // goes: the programs first, then the directory that was made before them.
    std::unique_ptr<TempWorkDir> mDir = std::make_unique<TempWorkDir>();
    // wpa_cli tells the Wi-Fi manager the panel's MAC address.
    std::unique_ptr<FakePrograms> mFakes = std::make_unique<FakePrograms>();
    TestCertificates mCerts;
    MosquittoBroker mBroker;
    std::unique_ptr<HttpsServer> mServer;
    // This is the shared instance from GetInstance(), which the test uses but does not delete.
    QMqttClientAndRegisteDeviceConfig *mCoordinator = nullptr;
};

QByteArray CloudSessionTest::cloudConf(quint16 restPort) const
{
    // Each arg() call fills the lowest-numbered markers still left, so the calls must follow the
    // numbering. A new user name or password must not contain a percent sign followed by a digit,
    // because the later calls would take it for a marker.
    return QStringLiteral("brokerhost=127.0.0.1\nbrokerport=%1\nusername=%2\npassword=%3\n"
                          "resthost=127.0.0.1\nrestport=%4\naccountscope=%5\ncafile=%6\n"
                          "reachabilityhost=reach.test\n")
        .arg(mBroker.port())
        .arg(QLatin1String(kUser), QLatin1String(kPassword))
        .arg(restPort)
        .arg(QLatin1String(kScope), mCerts.caFile())
        .toUtf8();
}

void CloudSessionTest::initTestCase()
{
    QVERIFY(mDir->isValid());
    QVERIFY(mFakes->isValid());
    mFakes->install({QStringLiteral("wpa_cli")});
    // Three of these lines contain "address=". The client id the tests expect is the value of the
    // last one without its colons, so a lookup that stops at the first match would produce the
    // wrong id.
    mFakes->answer(QStringLiteral("wpa_cli"), QStringLiteral("-iwlan0 status"),
                  "wpa_state=COMPLETED\nip_address=192.168.1.20\n"
                  "p2p_device_address=ee:ee:ee:ee:ee:ee\naddress=a0:b1:c2:d3:e4:f5\n");
    QVERIFY2(mCerts.generate(), qPrintable(mCerts.error()));
    QVERIFY2(mBroker.start(QLatin1String(kUser), QLatin1String(kPassword)),
             qPrintable(mBroker.error()));
    mServer = std::make_unique<HttpsServer>(mCerts.certificateFile(TestCertificates::Server),
                                            mCerts.keyFile(TestCertificates::Server));
    QVERIFY(mServer->listenLocal());

    QVERIFY(mDir->writeFile(QStringLiteral("config.xml"), kConfig));
    QVERIFY(mDir->writeFile(QStringLiteral("cloud.conf"), cloudConf(mServer->serverPort())));
    QVERIFY(QFile::setPermissions(mDir->filePath(QStringLiteral("cloud.conf")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // config.xml has to be in place before this call, which names the file; the later calls leave
    // the name out.
    ReadWriteConfig::GetInstance(QStringLiteral("config.xml"));
    // As at start-up, the first controller makes the coordinator, which
    // reads the settings then and only then.
    ChangeItemState first;
    // With the file moved away, complete settings can only come from the read that the first
    // controller caused. If GetInstance() made the coordinator at this point, it would find no
    // settings.
    QVERIFY(QFile::rename(mDir->filePath(QStringLiteral("cloud.conf")),
                          mDir->filePath(QStringLiteral("cloud.conf.away"))));
    mCoordinator = QMqttClientAndRegisteDeviceConfig::GetInstance();
    QVERIFY(mCoordinator->cloudSettings().complete);
    QVERIFY(QFile::rename(mDir->filePath(QStringLiteral("cloud.conf.away")),
                          mDir->filePath(QStringLiteral("cloud.conf"))));
    QCOMPARE(QMqttClientAndRegisteDeviceConfig::GetInstance(), mCoordinator);
    QCOMPARE(mCoordinator->cloudSettings().reachabilityHost, QStringLiteral("reach.test"));
}

void CloudSessionTest::cleanupTestCase()
{
    // The session ends while the broker is still running, and both servers stop before the
    // certificate files are removed.
    mCoordinator->doDisConnectMqtt();
    mServer.reset();
    mBroker.shutDown();
    mCerts.removeFiles();
    mFakes.reset();
    mDir.reset();
}

void CloudSessionTest::init()
{
    // Without this, the refusing answers that one test sets would still be in the server when the
    // next one starts.
    respond(QStringLiteral(R"({"type":"accessToken","tokenId":"%1","scopeId":"ScOp1"})")
                .arg(QLatin1String(kToken))
                .toUtf8(),
            R"({"type":"device","clientId":"a0b1c2d3e4f5"})");
}

void CloudSessionTest::respond(const QByteArray &loginAnswer, const QByteArray &registrationAnswer)
{
    // The lambda copies both answers because it is called long after respond() has returned. A
    // request for any path other than the login gets the registration answer.
    mServer->setResponder([=](const HttpsServer::Request &r) {
        return HttpsServer::Response{200, r.path == kLoginPath ? loginAnswer : registrationAnswer,
                                     false};
    });
}

void CloudSessionTest::bringUpRegistersAndAnswersWithoutLoggingSecrets()
{
    LogCapture log;
    // What the panel's pages hold: the reply reads them through a controller.
    ChangeItemState pages;
    // The third argument is the state that the remote read must report: the 1 given here comes
    // back as "on", and the 0 on the next line as "off".
    pages.InitItemLocalState(1, QStringLiteral("0x0101"), 1, 8);
    pages.InitItemLocalState(1, QStringLiteral("0x0102"), 0, 8);

    QMqttClientClass *session = mCoordinator->mqttClient();
    QCOMPARE(session->connectState(), QStringLiteral("disConnect"));
    mCoordinator->doConnectMqtt();
    mCoordinator->doUserLoginAndRegisteDevice();
    QCOMPARE(session->connectState(), QStringLiteral("connecting"));

    // The second request is the registration, which needs the token and scope from the login's
    // answer. The flag is saved only after the registration has been answered, so the file needs a
    // wait of its own.
    QVERIFY(mServer->waitForRequests(2, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return isRegisterInFile(*mDir) == QLatin1String("true"); },
                            kWaitMs));
    QVERIFY(ReadWriteConfig::GetInstance()->getRegisterStates());
    QVERIFY(log.contains(QStringLiteral("str = a0b1c2d3e4f5")));
    QVERIFY(log.contains(QStringLiteral("str = true")));

    const HttpsServer::Request login = mServer->requests().at(0);
    QCOMPARE(login.path, QByteArray(kLoginPath));
    QCOMPARE(login.body, QByteArray("{\"username\": \"panelus\",\"password\": \"Xy7#q=p;W!9z,A\"}"));
    const HttpsServer::Request registration = mServer->requests().at(1);
    // The path carries the settings' account scope, the body the login's.
    QCOMPARE(registration.path, QByteArray("/wapi/v1/AbCdE123456/devices"));
    QCOMPARE(registration.body,
             QByteArray("{\"clientId\": \"a0b1c2d3e4f5\",\"serialNumber\": \"123456\","
                        "\"modelId\":\"\xe9\x9d\xa2\xe6\x9d\xbf\",\"status\": \"ENABLED\","
                        "\"scopeId\": \"ScOp1\"}"));
    // The length counts bytes, not characters. The modelId is two characters of three UTF-8 bytes
    // each, so the body has 107 characters but 111 bytes; sending 107 would cut off its end.
    QCOMPARE(registration.header("Content-Length"), QByteArray("111"));
    QCOMPARE(registration.header("Authorization"), QByteArray("Bearer ") + kToken);

    QVERIFY(QTest::qWaitFor([&] { return session->connectState() == QLatin1String("connected"); },
                            kWaitMs));
    // The broker logs the client, the QoS and the topic of a subscription. Waiting for that line
    // keeps the request below from being published before the panel is listening, when it would be
    // lost.
    QVERIFY(mBroker.waitForLog(QStringLiteral("%1 0 $EDC/vorna/a0b1c2d3e4f5/panel/#")
                                   .arg(MosquittoClient::clientId())));
    MqttPeer peer(QStringLiteral("app-1"));
    QVERIFY(peer.connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword)));
    // The peer subscribes before it asks, so the reply cannot pass unseen. The reply topic is
    // built from the request: requester.client.id supplies app-1 and request.id supplies the last
    // part, q1.
    QVERIFY(peer.subscribe(QStringLiteral("$EDC/vorna/app-1/panel/REPLY/#")));
    QVERIFY(peer.publish(QStringLiteral("$EDC/vorna/a0b1c2d3e4f5/panel/GET/switchs"),
                         requestPayload({{QStringLiteral("request.id"), QStringLiteral("q1")},
                                        {QStringLiteral("requester.client.id"),
                                         QStringLiteral("app-1")}})));
    QVERIFY(peer.waitForMessages(1));
    iotdatatypes::IotPayload reply;
    const QByteArray bytes = peer.messages().first().payload;
    QCOMPARE(peer.messages().first().topic, QStringLiteral("$EDC/vorna/app-1/panel/REPLY/q1"));
    QVERIFY(reply.ParseFromArray(bytes.constData(), bytes.size()));
    QCOMPARE(reply.metric_size(), 2);
    QCOMPARE(reply.metric(0).name(), std::string("0x0101"));
    QCOMPARE(reply.metric(0).string_value(), std::string("on"));
    QCOMPARE(reply.metric(1).name(), std::string("0x0102"));
    QCOMPARE(reply.metric(1).string_value(), std::string("off"));

    mCoordinator->doDisConnectMqtt();
    QCOMPARE(session->connectState(), QStringLiteral("disConnect"));
    // The search comes after the disconnect, so it covers the log lines of the whole session.
    for (const char *secret : {kPassword, kToken, "c2VjcmV0", kScope})
        QVERIFY2(!log.containsText(QLatin1String(secret)), secret);
}

void CloudSessionTest::registrationFlagIsSavedOnlyWhenItChanges()
{
    LogCapture log;
    // The flag is true both in memory and on disk before the login, so a successful registration
    // has nothing to change.
    ReadWriteConfig::GetInstance()->setRegisterStates(true);
    QVERIFY(ReadWriteConfig::GetInstance()->saveConfig() == 0);
    // A mark that only a rewrite of the file would remove.
    QByteArray marked = mDir->readFile(QStringLiteral("config.xml"));
    marked.replace("<isbound>", "<!-- untouched --><isbound>");
    QVERIFY(mDir->writeFile(QStringLiteral("config.xml"), marked));

    // The server still lists the requests of earlier tests, so the new login and registration are
    // counted from here.
    const int before = mServer->requests().size();
    mCoordinator->doUserLoginAndRegisteDevice();
    QVERIFY(log.waitForInEventLoop(QStringLiteral("str = true"), kWaitMs));
    QCOMPARE(mServer->requests().size(), before + 2);
    QVERIFY(mDir->readFile(QStringLiteral("config.xml")).contains("<!-- untouched -->"));

    // A failed registration changes the flag, and the file is written.
    respond(QStringLiteral(R"({"type":"accessToken","tokenId":"%1","scopeId":"ScOp1"})")
                .arg(QLatin1String(kToken))
                .toUtf8(),
            R"({"type":"unknown","message":"rejected"})");
    // The login still succeeds and only the registration is refused, so the false has to come from
    // the second answer.
    mCoordinator->doUserLoginAndRegisteDevice();
    QVERIFY(log.waitForInEventLoop(QStringLiteral("str = false"), kWaitMs));
    QVERIFY(log.contains(QStringLiteral("str = rejected")));
    QCOMPARE(isRegisterInFile(*mDir), QStringLiteral("false"));
    QVERIFY(!mDir->readFile(QStringLiteral("config.xml")).contains("<!-- untouched -->"));
}

void CloudSessionTest::refusedLoginStoresFalseAndDoesNotRegister()
{
    // Starting from a saved true means that the false found afterwards was written by this login.
    ReadWriteConfig::GetInstance()->setRegisterStates(true);
    QCOMPARE(ReadWriteConfig::GetInstance()->saveConfig(), 0);
    // The registration answer is a good one, so the false flag cannot be put down to a refused
    // registration.
    respond(R"({"type":"kapuaExceptionInfo","message":"bad credentials"})",
            R"({"type":"device","clientId":"a0b1c2d3e4f5"})");
    LogCapture log;
    const int before = mServer->requests().size();
    mCoordinator->doUserLoginAndRegisteDevice();
    QVERIFY(log.waitForInEventLoop(QStringLiteral("str = false"), kWaitMs));
    QVERIFY(log.contains(QStringLiteral("str = bad credentials")));
    QCOMPARE(isRegisterInFile(*mDir), QStringLiteral("false"));
    // A stray registration could arrive after the flag has been saved, so the test waits a little
    // longer before it counts. One new request is the login alone.
    QTest::qWait(kQuietMs);
    QCOMPARE(mServer->requests().size(), before + 1);
}

void CloudSessionTest::untrustedServerFailsWithoutRegistration()
{
    HttpsServer untrusted(mCerts.certificateFile(TestCertificates::Untrusted),
                          mCerts.keyFile(TestCertificates::Untrusted));
    // This answer would log the panel in, so a request that got through in spite of the
    // certificate would be recorded here and would fail the test.
    untrusted.setResponder([](const HttpsServer::Request &) {
        return HttpsServer::Response{200, R"({"type":"accessToken","tokenId":"T","scopeId":"S"})",
                                     false};
    });
    QVERIFY(untrusted.listenLocal());
    // Only the port differs from the shared settings. The CA file stays the same, so it is the
    // server's certificate that makes the handshake fail, and a separate coordinator leaves the
    // shared one as it was.
    CloudSettings s = mCoordinator->cloudSettings();
    s.restPort = untrusted.serverPort();
    QMqttClientAndRegisteDeviceConfig coordinator(s);
    ReadWriteConfig::GetInstance()->setRegisterStates(true);
    QCOMPARE(ReadWriteConfig::GetInstance()->saveConfig(), 0);

    LogCapture log;
    coordinator.doUserLoginAndRegisteDevice();
    QVERIFY(log.waitForInEventLoop(QStringLiteral("str = false"), kWaitMs));
    QVERIFY(log.contains(QStringLiteral("str = ")));
    QVERIFY(untrusted.waitForFailedHandshakes(1));
    QTest::qWait(kQuietMs);
    QCOMPARE(untrusted.requests().size(), 0);
    QCOMPARE(isRegisterInFile(*mDir), QStringLiteral("false"));
}

void CloudSessionTest::withoutSettingsNothingIsTried()
{
    // load() takes no path and reports cloud.conf as unreadable from inside this empty directory,
    // so the directory must be made first. The file the shared coordinator was made from stays
    // where it is.
    TempWorkDir empty;
    LogCapture log;
    QMqttClientAndRegisteDeviceConfig coordinator(CloudSettings::load());
    QVERIFY(log.contains(
        QStringLiteral("Cloud settings: cannot read cloud.conf, the cloud connection stays off")));
    const int requests = mServer->requests().size();
    // The broker logs this for a TCP connection even if no login follows, so an unchanged count
    // shows that no connection was attempted.
    const QString attempt = QStringLiteral("New connection from 127.0.0.1");
    const int connections = mBroker.logCount(attempt);

    coordinator.doConnectMqtt();
    coordinator.doUserLoginAndRegisteDevice();
    QVERIFY(log.contains(QStringLiteral("No cloud settings: no MQTT connection")));
    QVERIFY(log.contains(QStringLiteral("No cloud settings: no cloud login")));
    QCOMPARE(coordinator.mqttClient()->connectState(), QStringLiteral("disConnect"));
    QTest::qWait(kQuietMs);
    QCOMPARE(mServer->requests().size(), requests);
    QCOMPARE(mBroker.logCount(attempt), connections);
}

void CloudSessionTest::connectAndDisconnectActOnlyWhenTheyCan()
{
    QMqttClientClass *session = mCoordinator->mqttClient();
    QCOMPARE(session->connectState(), QStringLiteral("disConnect"));
    LogCapture log;
    mCoordinator->doDisConnectMqtt();
    // With nothing to disconnect, the call must not even log a line.
    QCOMPARE(log.lines().size(), 0);

    // This is part of the line mosquitto logs when it accepts a client, with the protocol, the
    // clean-session flag and the keep-alive time in brackets. Counting it shows how often this
    // client really connected.
    const QString line = QStringLiteral("as %1 (p2, c1, k60").arg(MosquittoClient::clientId());
    const int before = mBroker.logCount(line);
    mCoordinator->doConnectMqtt();
    // This second call comes while the first is still connecting, and a third follows once the
    // session is connected. Both must be ignored, so the broker's count rises by one and not by
    // three.
    mCoordinator->doConnectMqtt();
    QVERIFY(QTest::qWaitFor([&] { return session->connectState() == QLatin1String("connected"); },
                            kWaitMs));
    mCoordinator->doConnectMqtt();
    QTest::qWait(kQuietMs);
    QCOMPARE(mBroker.logCount(line), before + 1);

    // While connecting, the coordinator's disconnect does act.
    mCoordinator->doDisConnectMqtt();
    QCOMPARE(session->connectState(), QStringLiteral("disConnect"));
    // The state is checked straight after this call, with no wait in between, so that the next
    // disconnect meets a connection that is still being made.
    mCoordinator->doConnectMqtt();
    QCOMPARE(session->connectState(), QStringLiteral("connecting"));
    mCoordinator->doDisConnectMqtt();
    QCOMPARE(session->connectState(), QStringLiteral("disConnect"));
    // The session reports its state as text and the client beneath it has a state of its own; both
    // must show that the attempt has ended.
    QCOMPARE(session->clientState(), MosquittoClient::State::Disconnected);
}

KELVARA_TEST_MAIN(CloudSessionTest)
#include "tst_cloudsession.moc"
