// The road from the main page's reachability check to the cloud session,
// against a real mosquitto and a local HTTPS server: with the link up, the
// reachability host ("localhost" here) is looked up, and its answer connects
// MQTT and logs in and registers, but only while the session is
// disconnected; a session that the broker dropped comes back with the next
// check, login and registration included. DoInitConnectConfig acts only on
// a disconnected session, and drops it for a link that is going.
//
// Runs inside a network namespace of its own with loopback only, so no name
// lookup can leave the machine.

#include "bringuprig.h"
#include "core/changeitemstate.h"
#include "logcapture.h"
#include "netnamespace.h"
#include "network/qmqttclientandregistedeviceconfig.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

const char kCompleted[] = "COMPLETED";

} // namespace

class ReachabilityTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void reachableHostConnectsMqttAndRegisters();
    void checkWhileConnectedStartsNothing();
    void droppedSessionComesBackWithTheNextCheck();
    void initConnectConfigActsOnlyOnADisconnectedSession_data();
    void initConnectConfigActsOnlyOnADisconnectedSession();

private:
    // Runs the main page's check and waits for the lookup's answer.
    bool check();
    bool waitForSession(const char *state);
    QString session() const { return mBringUp->mqttClient()->connectState(); }

    BringUpRig mRig;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    QMqttClientAndRegisteDeviceConfig *mBringUp = nullptr;
};

void ReachabilityTest::initTestCase()
{
    QVERIFY2(kelvaraInNetworkNamespace(), "not inside the test's network namespace");
    mLog = std::make_unique<LogCapture>();
    QVERIFY2(mRig.start(), qPrintable(mRig.error()));
    QVERIFY2(mRig.startCloud(QStringLiteral("localhost")), qPrintable(mRig.error()));
    mItems = std::make_unique<ChangeItemState>();
    mBringUp = QMqttClientAndRegisteDeviceConfig::GetInstance();
    QVERIFY(mBringUp->cloudSettings().complete);

    // The link is up, still without an address.
    mRig.setLink(QLatin1String(kCompleted), QString());
    mItems->wifiStatusChanged(QLatin1String(kCompleted));
    QCOMPARE(mBringUp->isDoConnectWork, QLatin1String(kCompleted));
}

void ReachabilityTest::cleanupTestCase()
{
    mBringUp->doDisConnectMqtt();
    mRig.shutDown();
    QVERIFY(!mLog->containsText(QLatin1String(BringUpRig::kPassword)));
}

bool ReachabilityTest::check()
{
    QSignalSpy results(mItems.get(), &ChangeItemState::sigLookUpHostResult);
    mItems->onNetWorkSlot();
    return results.wait(BringUpRig::kWaitMs) && results.size() == 1
        && results.first().first().toBool();
}

bool ReachabilityTest::waitForSession(const char *state)
{
    return QTest::qWaitFor([&] { return session() == QLatin1String(state); },
                           BringUpRig::kWaitMs);
}

void ReachabilityTest::reachableHostConnectsMqttAndRegisters()
{
    QCOMPARE(session(), QStringLiteral("disConnect"));
    QVERIFY(check());
    QVERIFY(mLog->contains(QStringLiteral("============== isDoConnectWork = COMPLETED")));
    QVERIFY(waitForSession("connected"));
    // The broker knows the panel by the cloud user, and its topic tree.
    QVERIFY(mRig.broker.waitForLog(QStringLiteral("as %1 (p2, c1, k60, u'%2')")
                                       .arg(MosquittoClient::clientId(),
                                            QLatin1String(BringUpRig::kUser))));
    QVERIFY(mRig.broker.waitForLog(
        QStringLiteral("$EDC/vorna/%1/panel/#").arg(QLatin1String(BringUpRig::kIdentity))));
    QVERIFY(mRig.server->waitForRequests(2, BringUpRig::kWaitMs));
    const QList<HttpsServer::Request> requests = mRig.server->requests();
    QCOMPARE(requests.at(0).path, QByteArray(BringUpRig::kLoginPath));
    QCOMPARE(requests.at(1).path, QByteArray(BringUpRig::kRegistrationPath));
    QVERIFY(mLog->waitForInEventLoop(QStringLiteral("str = true"), BringUpRig::kWaitMs));
}

void ReachabilityTest::checkWhileConnectedStartsNothing()
{
    QVERIFY(waitForSession("connected"));
    const int connections = mRig.brokerConnections();
    const int requests = mRig.server->requests().size();
    const QString initLine = QStringLiteral("============== isDoConnectWork = COMPLETED");
    const int inits = mLog->count(initLine);
    QVERIFY(check());
    // The answer is handled when it arrives: had it started anything, it
    // would show by now.
    QCOMPARE(mLog->count(initLine), inits);
    QCOMPARE(session(), QStringLiteral("connected"));
    QCOMPARE(mRig.brokerConnections(), connections);
    QCOMPARE(mRig.server->requests().size(), requests);
}

void ReachabilityTest::droppedSessionComesBackWithTheNextCheck()
{
    QVERIFY(waitForSession("connected"));
    mRig.broker.stop();
    QVERIFY(waitForSession("disConnect"));
    QVERIFY2(mRig.broker.restart(), qPrintable(mRig.broker.error()));
    const int connections = mRig.brokerConnections();
    const int requests = mRig.server->requests().size();

    QVERIFY(check());
    QVERIFY(waitForSession("connected"));
    QCOMPARE(mRig.brokerConnections(), connections + 1);
    // The login and the registration are repeated with the session.
    QVERIFY(mRig.server->waitForRequests(requests + 2, BringUpRig::kWaitMs));
    QCOMPARE(mRig.server->requests().at(requests).path, QByteArray(BringUpRig::kLoginPath));
    QCOMPARE(mRig.server->requests().at(requests + 1).path,
             QByteArray(BringUpRig::kRegistrationPath));
}

void ReachabilityTest::initConnectConfigActsOnlyOnADisconnectedSession_data()
{
    QTest::addColumn<QString>("wifiState");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<QString>("sessionAfter");
    QTest::newRow("completed, connecting") << kCompleted << true << false << "connecting";
    QTest::newRow("disconnected, connecting") << "DISCONNECTED" << true << false << "connecting";
    QTest::newRow("disconnected, disconnected") << "DISCONNECTED" << false << true << "disConnect";
    QTest::newRow("inactive, disconnected") << "INACTIVE" << false << true << "disConnect";
    QTest::newRow("scanning, disconnected") << "SCANNING" << false << true << "disConnect";
}

void ReachabilityTest::initConnectConfigActsOnlyOnADisconnectedSession()
{
    QFETCH(QString, wifiState);
    QFETCH(bool, connecting);
    QFETCH(bool, acts);
    QFETCH(QString, sessionAfter);
    mBringUp->doDisConnectMqtt();
    QCOMPARE(session(), QStringLiteral("disConnect"));
    // A broker that takes the connection and never answers keeps the
    // session connecting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    if (connecting) {
        mBringUp->mqttClient()->doConnectQMqtt(QStringLiteral("127.0.0.1"), silent.serverPort(),
                                               QLatin1String(BringUpRig::kUser),
                                               QLatin1String(BringUpRig::kPassword));
        QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); },
                                BringUpRig::kWaitMs));
    }
    const int connections = mRig.brokerConnections();
    const int requests = mRig.server->requests().size();
    const QString workBefore = mBringUp->isDoConnectWork;
    mBringUp->isDoConnectWork = wifiState;
    const QString initLine = QStringLiteral("============== isDoConnectWork = ") + wifiState;
    const int inits = mLog->count(initLine);

    mItems->DoInitConnectConfig();
    QCOMPARE(mLog->count(initLine), inits + (acts ? 1 : 0));
    QCOMPARE(session(), sessionAfter);
    QCOMPARE(mRig.brokerConnections(), connections);
    QCOMPARE(mRig.server->requests().size(), requests);
    mBringUp->isDoConnectWork = workBefore;
    mBringUp->doDisConnectMqtt();
}

KELVARA_NETNS_TEST_MAIN(QCoreApplication, ReachabilityTest, kLoopbackSetup)
#include "tst_reachability.moc"
