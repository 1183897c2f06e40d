// The Wi-Fi manager as the panel makes it: created by the first ItemState,
// one for the whole process, polling from its own thread, and its scan
// results and states heard on every ItemState element.

#include "core/changeitemstate.h"
#include "fakeprograms.h"
#include "network/qtenetworkmanager.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

class WifiItemStateTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void firstItemStateCreatesTheOneManager();
    void scanAndStatesReachEveryElement();
    void pollReachesTheElementsFromTheWifiThread();

private:
    TempWorkDir mWork;
    FakePrograms mFakes;
    std::unique_ptr<ChangeItemState> mPage1;
    std::unique_ptr<ChangeItemState> mPage2;
};

void WifiItemStateTest::initTestCase()
{
    QVERIFY(mFakes.isValid());
    mFakes.install({"wpa_cli"});
    mFakes.answer("wpa_cli", "-iwlan0 status", "wpa_state=COMPLETED\nip_address=192.168.1.20\n");
    mFakes.answer("wpa_cli", "-iwlan0 scan_results",
                  "bssid / frequency / signal level / flags / ssid\n"
                  "00:00:00:00:00:01\t2412\t-40\t[ESS]\tAlpha\n");
}

void WifiItemStateTest::firstItemStateCreatesTheOneManager()
{
    mPage1 = std::make_unique<ChangeItemState>();
    mPage2 = std::make_unique<ChangeItemState>();
    QTENetworkManager *manager = QTENetworkManager::Instance();
    QCOMPARE(QTENetworkManager::Instance(), manager);
    QVERIFY(manager->thread() != QThread::currentThread());
    QVERIFY(manager->thread()->isRunning());
}

void WifiItemStateTest::scanAndStatesReachEveryElement()
{
    QSignalSpy scan1(mPage1.get(), &ChangeItemState::wiFiScanResult);
    QSignalSpy scan2(mPage2.get(), &ChangeItemState::wiFiScanResult);
    QSignalSpy state1(mPage1.get(), &ChangeItemState::wiFiStatusSignal);
    QSignalSpy state2(mPage2.get(), &ChangeItemState::wiFiStatusSignal);

    QTENetworkManager::Instance()->doScanWiFi();
    QCOMPARE(scan1.count(), 1);
    QCOMPARE(scan2.count(), 1);

    // A page that closed hears nothing more; the others still do.
    auto closing = std::make_unique<ChangeItemState>();
    closing.reset();
    mFakes.answer("wpa_cli", "-iwlan0 *_network*", "OK\n");
    QTENetworkManager::Instance()->doDisConnectWiFi();
    // Run in this thread, the relay is direct: three states already here
    // (two commands and the closing poll step), unless the poll of the Wi-Fi
    // thread adds its own.
    QVERIFY(state1.count() >= 3);
    QCOMPARE(state1.count(), state2.count());
    QCOMPARE(state1.constLast().at(0).toString(), QString("COMPLETED"));
}

void WifiItemStateTest::pollReachesTheElementsFromTheWifiThread()
{
    QSignalSpy state1(mPage1.get(), &ChangeItemState::wiFiStatusSignal);
    QSignalSpy state2(mPage2.get(), &ChangeItemState::wiFiStatusSignal);
    mFakes.clearCalls();
    // Nothing in this thread runs wpa_cli now: what arrives is the poll.
    QTRY_VERIFY_WITH_TIMEOUT(!state1.isEmpty() && !state2.isEmpty(), 30000);
    QCOMPARE(state1.first().at(0).toString(), QString("COMPLETED"));
    QCOMPARE(state2.first().at(0).toString(), QString("COMPLETED"));
    QCOMPARE(mFakes.argvs().value(0), (QStringList{"wpa_cli", "-iwlan0", "status"}));
}

KELVARA_TEST_MAIN(WifiItemStateTest)
#include "tst_wifiitemstate.moc"
