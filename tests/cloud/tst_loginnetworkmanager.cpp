// The cloud REST client against a local HTTPS server with openssl-made
// certificates: the exact login and registration requests, how each answer
// turns into a signal (the login can't register the panel, the registration
// can't hand out a token), and every failed transfer (untrusted or wrong-host
// certificate, no server, a server that never answers) ending in onFail("").

#include "httpsserver.h"
#include "logcapture.h"
#include "network/loginnetworkmanager.h"
#include "testcertificates.h"
#include "testmain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Drives LoginNetworkManager over TLS against servers on the local machine and checks both what
// the server received and which signal came out. initTestCase makes the certificates and starts
// one shared server; a test then installs its responder, builds a client with client(), attaches
// Spies before sending and waits for a signal. The shared server's request list grows from test to
// test, so tests note its size first and judge only what is added. The certificate test starts
// servers of its own, and the test without a server uses a port that was just closed.
const char kScope[] = "AbCdE123456";
// Upper limit for a wait, in milliseconds. The waits end as soon as their condition holds, so a
// large value only costs time when a test fails.
const int kWaitMs = 20000;

// Travels through the data table as an int and is cast back in answerDecidesTheSignal, so the type
// needs no metatype declaration.
enum class Outcome { Register, Success, Fail };

// Records the three signals with which a request can end. It has to be built before the request is
// sent, because a QSignalSpy sees only what is emitted after its construction.
struct Spies
{
    explicit Spies(LoginNetworkManager *m)
        : registerDevice(m, &LoginNetworkManager::doRegisterDevice)
        , success(m, &LoginNetworkManager::onSuccess)
        , fail(m, &LoginNetworkManager::onFail)
    {
    }
    int total() const { return registerDevice.size() + success.size() + fail.size(); }
    bool waitForOne() const
    {
        // qWaitFor keeps the event loop running, which the network replies need in order to
        // arrive. It returns at the first signal of any kind, so a caller still has to check which
        // one came and whether it was the only one.
        return QTest::qWaitFor([this] { return total() >= 1; }, kWaitMs);
    }
    QSignalSpy registerDevice;
    QSignalSpy success;
    QSignalSpy fail;
};

HttpsServer::Response answer(const QByteArray &body, int status = 200)
{
    return HttpsServer::Response{status, body, false};
}

} // namespace

class LoginNetworkManagerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void loginSendsItsExactBodyAndHeaders();
    void registrationSendsItsExactBodyAndHeaders();
    void answerDecidesTheSignal_data();
    void answerDecidesTheSignal();
    void certificateThatIsNotTrustedFails_data();
    void certificateThatIsNotTrustedFails();
    void testCaIsTrustedOnlyThroughTheCaFile();
    void noServerFails();
    void requestThatHangsIsAbandoned();
    void valuesBecomeValidJsonStrings_data();
    void valuesBecomeValidJsonStrings();

private:
    std::unique_ptr<LoginNetworkManager> client(quint16 port, bool withCaFile = true) const;

    TestCertificates mCerts;
    // Lives from initTestCase to cleanupTestCase. The responder stays in place until the next
    // setResponder, so a test that depends on the answer sets its own.
    std::unique_ptr<HttpsServer> mServer;
};

// The certificates come first because the server is constructed from the paths of their files. If
// a check fails here, Qt Test runs none of the test functions.
void LoginNetworkManagerTest::initTestCase()
{
    QVERIFY2(mCerts.generate(), qPrintable(mCerts.error()));
    mServer = std::make_unique<HttpsServer>(mCerts.certificateFile(TestCertificates::Server),
                                            mCerts.keyFile(TestCertificates::Server));
    QVERIFY(mServer->listenLocal());
}

void LoginNetworkManagerTest::cleanupTestCase()
{
    mServer.reset();
    mCerts.removeFiles();
}

// Fills in only the REST side of the settings. Without the CA file the client knows nothing of the
// CA made for the tests, which testCaIsTrustedOnlyThroughTheCaFile relies on. The caller owns the
// client and keeps it alive while its request runs.
std::unique_ptr<LoginNetworkManager> LoginNetworkManagerTest::client(quint16 port,
                                                                     bool withCaFile) const
{
    CloudSettings s;
    s.restHost = QStringLiteral("127.0.0.1");
    s.restPort = port;
    s.accountScope = QLatin1String(kScope);
    if (withCaFile)
        s.caFile = mCerts.caFile();
    auto m = std::make_unique<LoginNetworkManager>();
    m->setCloudSettings(s);
    return m;
}

void LoginNetworkManagerTest::loginSendsItsExactBodyAndHeaders()
{
    mServer->setResponder([](const HttpsServer::Request &) {
        return answer(R"({"type":"accessToken","tokenId":"tok-1","scopeId":"S1"})");
    });
    // The index at which this test's own request will appear in the shared list, whatever earlier
    // tests have sent.
    const int before = mServer->requests().size();
    auto m = client(mServer->serverPort());
    Spies spies(m.get());
    // The password holds a quote, a backslash and a non-ASCII letter, the characters that break a
    // body put together without escaping.
    m->setUserParams(QStringLiteral("panelus"), QStringLiteral("pa\"ss\\wörd"));
    m->doLoginRequrest();
    QVERIFY(spies.waitForOne());
    QVERIFY(mServer->waitForRequests(before + 1));

    const HttpsServer::Request r = mServer->requests().at(before);
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/wapi/v1/authentication/user"));
    QCOMPARE(r.body, QByteArray("{\"username\": \"panelus\",\"password\": \"pa\\\"ss\\\\w\xc3\xb6rd\"}"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    // The length has to count bytes, not characters: the "ö" in this body is one character but two
    // bytes.
    QCOMPARE(r.header("Content-Length"), QByteArray::number(r.body.size()));
    QCOMPARE(r.headerCount("Content-Length"), 1);
    // The token is what the login is meant to obtain, so this request can't carry one yet.
    QVERIFY(r.header("Authorization").isNull());
    // The password survives the round trip through JSON.
    QCOMPARE(QJsonDocument::fromJson(r.body).object().value("password").toString(),
             QStringLiteral("pa\"ss\\wörd"));

    QCOMPARE(spies.registerDevice.size(), 1);
    // The scope is the first argument and the token the second, the reverse of their order in the
    // answer's JSON.
    QCOMPARE(spies.registerDevice.at(0).at(0).toString(), QStringLiteral("S1"));
    QCOMPARE(spies.registerDevice.at(0).at(1).toString(), QStringLiteral("tok-1"));
}

void LoginNetworkManagerTest::registrationSendsItsExactBodyAndHeaders()
{
    mServer->setResponder([](const HttpsServer::Request &) {
        return answer(R"({"type":"device","clientId":"A0B1C2D3E4F5"})");
    });
    const int before = mServer->requests().size();
    auto m = client(mServer->serverPort());
    Spies spies(m.get());
    // Whatever model the caller names, the platform hears "面板".
    m->setDeviceParams(QStringLiteral("A0B1C2D3E4F5"), QStringLiteral("panel"),
                       QStringLiteral("ScOp1"), QStringLiteral("eyJ.tok-en_9"));
    m->doRegisterDeviceRequrest();
    QVERIFY(spies.waitForOne());
    QVERIFY(mServer->waitForRequests(before + 1));

    const HttpsServer::Request r = mServer->requests().at(before);
    QCOMPARE(r.method, QByteArray("POST"));
    // Two different scopes are in play: the path takes accountScope from the settings, and the
    // body takes the "ScOp1" given to setDeviceParams. Distinct values make a mix-up visible.
    QCOMPARE(r.path, QByteArray("/wapi/v1/AbCdE123456/devices"));
    QCOMPARE(r.body, QByteArray("{\"clientId\": \"A0B1C2D3E4F5\",\"serialNumber\": \"123456\","
                                "\"modelId\":\"\xe9\x9d\xa2\xe6\x9d\xbf\",\"status\": \"ENABLED\","
                                "\"scopeId\": \"ScOp1\"}"));
    // 105 characters, 111 bytes: the model id is two characters, six bytes.
    QCOMPARE(r.header("Content-Length"), QByteArray("111"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer eyJ.tok-en_9"));

    QCOMPARE(spies.success.size(), 1);
    // The signal carries the clientId out of the server's answer.
    QCOMPARE(spies.success.at(0).at(0).toString(), QStringLiteral("A0B1C2D3E4F5"));
}

// Each row gives the request to send, the answer's status and body, and the signal expected with
// its arguments. "second" matters only for Register, the one outcome whose second argument is
// compared; for the others it stays empty.
void LoginNetworkManagerTest::answerDecidesTheSignal_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    const int reg = int(Outcome::Register), ok = int(Outcome::Success), fail = int(Outcome::Fail);
    // The unknown member "x" must not disturb the reading of the others.
    QTest::newRow("login: access token")
        << true << 200 << QByteArray(R"({"type":"accessToken","tokenId":"T","scopeId":"S","x":1})")
        << reg << "S" << "T";
    QTest::newRow("login: token missing")
        << true << 200 << QByteArray(R"({"type":"accessToken","scopeId":"S"})") << fail << "" << "";
    // An empty token counts as no token, and the answer's message, if there is one, becomes the
    // argument of onFail.
    QTest::newRow("login: token empty, with a message")
        << true << 200 << QByteArray(R"({"type":"accessToken","tokenId":"","scopeId":"S","message":"no token"})")
        << fail << "no token" << "";
    QTest::newRow("login: scope empty")
        << true << 200 << QByteArray(R"({"type":"accessToken","tokenId":"T","scopeId":""})") << fail
        << "" << "";
    // The number 12 must not be turned into the text "12" and used as a token.
    QTest::newRow("login: token not a string")
        << true << 200 << QByteArray(R"({"type":"accessToken","tokenId":12,"scopeId":"S"})") << fail
        << "" << "";
    QTest::newRow("login: type in other letter case")
        << true << 200 << QByteArray(R"({"type":"AccessToken","tokenId":"T","scopeId":"S"})") << fail
        << "" << "";
    // A refused login is a failed login, not a registration.
    QTest::newRow("login: exception info")
        << true << 401 << QByteArray(R"({"type":"kapuaExceptionInfo","message":"bad credentials"})")
        << fail << "bad credentials" << "";
    QTest::newRow("login: device answer")
        << true << 200 << QByteArray(R"({"type":"device","clientId":"C"})") << fail << "" << "";
    QTest::newRow("registration: device")
        << false << 201 << QByteArray(R"({"type":"device","clientId":"A0B1C2D3E4F5"})") << ok
        << "A0B1C2D3E4F5" << "";
    // A 409 ends in success while several rows with status 200 fail: the type in the body decides,
    // not the HTTP status. onSuccess then carries the message, since this answer has no clientId.
    QTest::newRow("registration: exception info (already there)")
        << false << 409 << QByteArray(R"({"type":"kapuaExceptionInfo","message":"duplicate"})") << ok
        << "duplicate" << "";
    // Only the login hands out tokens: this must not start another
    // registration.
    QTest::newRow("registration: access token")
        << false << 200
        << QByteArray(R"({"type":"accessToken","tokenId":"T","scopeId":"S","message":"m"})") << fail
        << "m" << "";
    QTest::newRow("registration: unknown type")
        << false << 200 << QByteArray(R"({"type":"user","message":"what"})") << fail << "what" << "";
    QTest::newRow("registration: not JSON") << false << 200 << QByteArray("<html>busy</html>")
                                            << fail << "" << "";
    // The object inside would be a good answer by itself, but it must be the top level of the
    // document; it is not picked out of an array.
    QTest::newRow("registration: JSON array")
        << false << 200 << QByteArray(R"([{"type":"device","clientId":"C"}])") << fail << "" << "";
    QTest::newRow("registration: empty answer") << false << 500 << QByteArray() << fail << "" << "";
}

void LoginNetworkManagerTest::answerDecidesTheSignal()
{
    QFETCH(bool, login);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QString, first);
    QFETCH(QString, second);

    mServer->setResponder([&](const HttpsServer::Request &) { return answer(body, status); });
    const int before = mServer->requests().size();
    auto m = client(mServer->serverPort());
    Spies spies(m.get());
    m->setUserParams(QStringLiteral("u"), QStringLiteral("p"));
    // Both sets of parameters are filled in for every row, so the "login" column alone decides
    // which request goes out.
    m->setDeviceParams(QStringLiteral("A0B1C2D3E4F5"), LoginNetworkManager::modelId(),
                       QStringLiteral("S"), QStringLiteral("T"));
    if (login)
        m->doLoginRequrest();
    else
        m->doRegisterDeviceRequrest();
    QVERIFY(spies.waitForOne());
    // One answer, one signal, and no request follows by itself.
    QTest::qWait(50);
    // waitForOne returned at the first signal. The short wait in between keeps the event loop
    // running, so a second signal or an unasked request would have had time to show up here.
    QCOMPARE(spies.total(), 1);
    QCOMPARE(mServer->requests().size(), before + 1);

    switch (Outcome(outcome)) {
    case Outcome::Register:
        QCOMPARE(spies.registerDevice.size(), 1);
        QCOMPARE(spies.registerDevice.at(0).at(0).toString(), first);
        QCOMPARE(spies.registerDevice.at(0).at(1).toString(), second);
        break;
    case Outcome::Success:
        QCOMPARE(spies.success.size(), 1);
        QCOMPARE(spies.success.at(0).at(0).toString(), first);
        break;
    case Outcome::Fail:
        QCOMPARE(spies.fail.size(), 1);
        QCOMPARE(spies.fail.at(0).at(0).toString(), first);
        break;
    }
}

void LoginNetworkManagerTest::certificateThatIsNotTrustedFails_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("self-signed") << int(TestCertificates::Untrusted);
    // The client is given the CA that signed this certificate, so only the comparison of the host
    // name can turn it down.
    QTest::newRow("signed by the CA for another host") << int(TestCertificates::WrongHost);
}

void LoginNetworkManagerTest::certificateThatIsNotTrustedFails()
{
    QFETCH(int, kind);
    const auto k = TestCertificates::Kind(kind);
    // The certificate is fixed when a server is constructed, so each kind needs a server of its
    // own instead of the shared one.
    HttpsServer server(mCerts.certificateFile(k), mCerts.keyFile(k));
    // The answer is a valid login. A client that ignored the certificate would therefore emit
    // doRegisterDevice, and the checks below would catch it.
    server.setResponder([](const HttpsServer::Request &) {
        return answer(R"({"type":"accessToken","tokenId":"T","scopeId":"S"})");
    });
    QVERIFY(server.listenLocal());
    auto m = client(server.serverPort());
    Spies spies(m.get());
    m->setUserParams(QStringLiteral("u"), QStringLiteral("p"));
    m->doLoginRequrest();
    QVERIFY(spies.waitForOne());
    QCOMPARE(spies.fail.size(), 1);
    QCOMPARE(spies.fail.at(0).at(0).toString(), QString());
    QVERIFY(server.waitForFailedHandshakes(1));
    // The connection has to end in the handshake, before the request with the user name and
    // password is sent.
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(spies.registerDevice.size(), 0);
}

// The server and its certificate are the ones the login test accepts; only the CA file is left out
// of the settings. A failure here shows that the other tests pass because of that file and not
// because checking is off.
void LoginNetworkManagerTest::testCaIsTrustedOnlyThroughTheCaFile()
{
    mServer->setResponder([](const HttpsServer::Request &) {
        return answer(R"({"type":"accessToken","tokenId":"T","scopeId":"S"})");
    });
    const int before = mServer->requests().size();
    auto m = client(mServer->serverPort(), false);
    Spies spies(m.get());
    m->doLoginRequrest();
    QVERIFY(spies.waitForOne());
    QCOMPARE(spies.fail.size(), 1);
    QCOMPARE(spies.fail.at(0).at(0).toString(), QString());
    QCOMPARE(mServer->requests().size(), before);
}

void LoginNetworkManagerTest::noServerFails()
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The inner block destroys the
        // probe, which closes the port, so the client is then pointed at a number where nothing
        // listens.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    auto m = client(closedPort);
    Spies spies(m.get());
    m->doLoginRequrest();
    QVERIFY(spies.waitForOne());
    QCOMPARE(spies.fail.size(), 1);
    QCOMPARE(spies.fail.at(0).at(0).toString(), QString());
}

void LoginNetworkManagerTest::requestThatHangsIsAbandoned()
{
    bool hang = true;
    // "hang" is captured by reference, so clearing it later changes the answer of the same
    // responder without installing a new one.
    mServer->setResponder([&](const HttpsServer::Request &) {
        HttpsServer::Response r = answer(R"({"type":"device","clientId":"C"})");
        r.hang = hang;
        return r;
    });
    auto m = client(mServer->serverPort());
    // Half a second is far below kWaitMs, so the client's own timeout ends the request and not the
    // limit of the test's wait.
    m->setRequestTimeout(500);
    Spies spies(m.get());
    LogCapture log;
    m->doRegisterDeviceRequrest();
    QVERIFY(spies.waitForOne());
    QCOMPARE(spies.fail.size(), 1);
    QCOMPARE(spies.fail.at(0).at(0).toString(), QString());
    // The signal's empty text doesn't tell why the request ended; the log does.
    // OperationCanceledError is Qt's code for a request that was aborted on the client's side.
    QVERIFY(log.contains(QStringLiteral("cloud registration request: OperationCanceledError")));

    // The client is not stuck: the next request is answered.
    hang = false;
    m->doRegisterDeviceRequrest();
    // waitForOne would return at once here, because the failure above already makes the total 1.
    // The wait therefore looks at the success count alone.
    QVERIFY(QTest::qWaitFor([&] { return spies.success.size() == 1; }, kWaitMs));
    // Still the one failure of the first request: abandoning it must not be reported a second
    // time.
    QCOMPARE(spies.fail.size(), 1);
}

// "contents" is what belongs between the quotes of a JSON string, without the quotes themselves.
// The C++ literals add a layer of escaping: the expected text of the "quote" row is the four
// characters a, backslash, quote, b.
void LoginNetworkManagerTest::valuesBecomeValidJsonStrings_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("contents");
    // Has the printable ASCII punctuation except the quote and the backslash, and all of it, the
    // slash included, must come through unchanged.
    QTest::newRow("plain") << "Ab1!#$%&'()*+,-./:;<=>?@[]^_`{|}~" << "Ab1!#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    QTest::newRow("quote") << "a\"b" << "a\\\"b";
    QTest::newRow("backslash") << "a\\b" << "a\\\\b";
    QTest::newRow("line ends and tab") << "a\nb\rc\td" << "a\\nb\\rc\\td";
    QTest::newRow("other control") << QString::fromLatin1("a\x01" "b\x1f") << "a\\u0001b\\u001f";
    QTest::newRow("non-ASCII copied") << "面板ö/" << "面板ö/";
}

// Checks the result twice: against the exact expected text, and by putting that text into a small
// document that Qt's parser must read back to the original value. The second check guards against
// an expectation that is itself not valid JSON.
void LoginNetworkManagerTest::valuesBecomeValidJsonStrings()
{
    QFETCH(QString, value);
    QFETCH(QString, contents);
    QCOMPARE(LoginNetworkManager::jsonStringContents(value), contents);
    const QByteArray doc = "{\"k\":\"" + contents.toUtf8() + "\"}";
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(doc, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value("k").toString(), value);
}

KELVARA_TEST_MAIN(LoginNetworkManagerTest)
#include "tst_loginnetworkmanager.moc"
