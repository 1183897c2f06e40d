// A reachability host whose name does not resolve: the main page's check
// logs "Lookup failed:" with the reason and starts nothing else, no MQTT
// connection and no cloud login, however often it runs.
//
// Runs inside a network namespace of its own with loopback only, so the
// lookup can't leave the machine.

#include "bringuprig.h"
#include "core/changeitemstate.h"
#include "logcapture.h"
#include "netnamespace.h"
#include "network/qmqttclientandregistedeviceconfig.h"

#include <QtTest>

#include <memory>

class LookupFailureTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void failedLookupIsLoggedAndStartsNothing();

private:
    BringUpRig mRig;
    std::unique_ptr<ChangeItemState> mItems;
};

void LookupFailureTest::initTestCase()
{
    QVERIFY2(kelvaraInNetworkNamespace(), "not inside the test's network namespace");
    QVERIFY2(mRig.start(), qPrintable(mRig.error()));
    QVERIFY2(mRig.startCloud(QStringLiteral("panel.invalid")), qPrintable(mRig.error()));
    mItems = std::make_unique<ChangeItemState>();
    QVERIFY(QMqttClientAndRegisteDeviceConfig::GetInstance()->cloudSettings().complete);
    mRig.setLink(QStringLiteral("COMPLETED"), QString());
    mItems->wifiStatusChanged(QStringLiteral("COMPLETED"));
}

void LookupFailureTest::cleanupTestCase()
{
    mRig.shutDown();
}

void LookupFailureTest::failedLookupIsLoggedAndStartsNothing()
{
    QMqttClientClass *session = QMqttClientAndRegisteDeviceConfig::GetInstance()->mqttClient();
    QSignalSpy results(mItems.get(), &ChangeItemState::sigLookUpHostResult);
    LogCapture log;
    for (int round = 1; round <= 2; ++round) {
        mItems->onNetWorkSlot();
        QVERIFY(QTest::qWaitFor([&] { return results.size() == round; }, BringUpRig::kWaitMs));
        QCOMPARE(results.at(round - 1).first().toBool(), false);
        // The answer is handled when it arrives: anything it started would
        // show by now.
        const QStringList failures = log.linesStartingWith(QStringLiteral("Lookup failed:"));
        QCOMPARE(failures.size(), round);
        QVERIFY2(failures.constLast().size() > int(qstrlen("Lookup failed: ")),
                 qPrintable(failures.constLast()));
        QVERIFY(log.linesStartingWith(QStringLiteral("============== isDoConnectWork")).isEmpty());
        QCOMPARE(session->connectState(), QStringLiteral("disConnect"));
        QCOMPARE(mRig.brokerConnections(), 0);
        QCOMPARE(mRig.server->requests().size(), 0);
    }
}

KELVARA_NETNS_TEST_MAIN(QCoreApplication, LookupFailureTest, kLoopbackSetup)
#include "tst_lookupfailure.moc"
