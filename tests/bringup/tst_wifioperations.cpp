// The Wi-Fi operations of ItemState as the Wi-Fi pages use them, against a
// fake wpa_cli that records its argv: the connected state on any usable
// address, the scan rows by index, a join handed to the Wi-Fi thread with
// its key never logged, the saved-network check, the disconnect, and the
// stored Wi-Fi settings, whose key QML can set but not read.

#include "core/changeitemstate.h"
#include "core/readwriteconfig.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace {

const char kWpaCli[] = "wpa_cli";
// The space, semicolon, quote and percent sign would change if the key went through a shell or a
// format string on its way to wpa_cli.
const char kKey[] = "s3cret key;\"%";

// The whole argv as the fake records it, program name first: wpa({"select_network", "7"}) gives
// "wpa_cli", "-iwlan0", "select_network", "7".
QStringList wpa(const QStringList &arguments)
{
    return QStringList{kWpaCli, "-iwlan0"} + arguments;
}

} // namespace

// The slots run in the order declared here and share one ItemState, one set of fakes and one log.
// Each slot that reaches wpa_cli sets the answers it needs first, and a slot that looks at
// recorded calls clears the older ones.
class WifiOperationsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void connectedOnlyWhenCompletedWithUsableAddress_data();
    void connectedOnlyWhenCompletedWithUsableAddress();
    void scanRowsAreReadByIndex();
    void joinRunsInTheWifiThreadAndKeyIsNeverLogged();
    void savedNetworkIsFoundByExactName();
    void disconnectLeavesTheCurrentNetwork();
    void storedSettingsChangeInMemory();
    void qmlCanSetButNotReadTheStoredKey();

private:
    TempWorkDir mWork;
    FakePrograms mFakes;
    // Never cleared between slots: the check in cleanupTestCase covers the whole run.
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
};

void WifiOperationsTest::initTestCase()
{
    // Capturing starts before anything else, so lines logged during the setup are searched for the
    // key too.
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mWork.writeDemoConfig());
    ReadWriteConfig::GetInstance("config.xml");
    // The fake has to be in place before ItemState exists, so that no query can reach a real
    // wpa_cli.
    mFakes.install({kWpaCli});
    mItems = std::make_unique<ChangeItemState>();
}

void WifiOperationsTest::cleanupTestCase()
{
    // Searches for the start of the key only, which still matches if the rest was escaped or cut.
    // It also covers the key that storedSettingsChangeInMemory sets.
    QVERIFY(!mLog->containsText("s3cret"));
}

void WifiOperationsTest::connectedOnlyWhenCompletedWithUsableAddress_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("connected");
    QTest::newRow("192.168 network") << "COMPLETED" << "192.168.1.20" << true;
    QTest::newRow("10.x network") << "COMPLETED" << "10.0.0.5" << true;
    QTest::newRow("172.16/12 network") << "COMPLETED" << "172.20.1.9" << true;
    QTest::newRow("no address") << "COMPLETED" << "" << false;
    QTest::newRow("any address") << "COMPLETED" << "0.0.0.0" << false;
    QTest::newRow("loopback") << "COMPLETED" << "127.0.0.1" << false;
    QTest::newRow("link-local") << "COMPLETED" << "169.254.7.1" << false;
    QTest::newRow("no address text") << "COMPLETED" << "none" << false;
    QTest::newRow("still associating") << "ASSOCIATING" << "192.168.1.20" << false;
    QTest::newRow("state in lower case") << "completed" << "192.168.1.20" << false;
}

void WifiOperationsTest::connectedOnlyWhenCompletedWithUsableAddress()
{
    QFETCH(QString, state);
    QFETCH(QString, address);
    QFETCH(bool, connected);
    mFakes.answer(kWpaCli, "-iwlan0 status",
                  "wpa_state=" + state.toUtf8() + "\nip_address=" + address.toUtf8() + "\n");
    QCOMPARE(mItems->GetWiFiStatus(), connected);
    // The address is logged for the rejected rows as well, so a false result can be told from an
    // answer that was not read.
    QVERIFY(mLog->contains("gCurIpAddress = " + address));
}

void WifiOperationsTest::scanRowsAreReadByIndex()
{
    // Fields are separated by tabs. The second row has an empty name, and the third has the word
    // "weak" where the signal number belongs: the "\t" before it is the tab.
    mFakes.answer(kWpaCli, "-iwlan0 scan_results",
                  "bssid / frequency / signal level / flags / ssid\n"
                  "00:00:00:00:00:01\t2412\t-40\t[WPA2-PSK-CCMP][ESS]\tAlpha\n"
                  "00:00:00:00:00:02\t2437\t-70\t[ESS]\t\n"
                  "00:00:00:00:00:03\t2462\tweak\t[WEP][ESS]\tBeta Net\n");
    QSignalSpy scanned(mItems.get(), &ChangeItemState::wiFiScanResult);
    mItems->DoScanWiFi();
    // Checked without waiting: the signal has been emitted by the time DoScanWiFi returns.
    QCOMPARE(scanned.count(), 1);
    // The heading line is not counted, but the nameless row is, which keeps "Beta Net" at index 2.
    QCOMPARE(mItems->GetWiFiListCount(), 3);
    // Indexes -1 and 3 lie just outside the three rows and give an empty name, the same as the
    // nameless row at index 1.
    const QStringList names{mItems->GetWiFiSSID(-1), mItems->GetWiFiSSID(0),
                            mItems->GetWiFiSSID(1), mItems->GetWiFiSSID(2),
                            mItems->GetWiFiSSID(3)};
    QCOMPARE(names, (QStringList{"", "Alpha", "", "Beta Net", ""}));
    const QList<int> signalLevels{mItems->GetWiFiSignal(-1), mItems->GetWiFiSignal(0),
                                  mItems->GetWiFiSignal(1), mItems->GetWiFiSignal(2),
                                  mItems->GetWiFiSignal(3)};
    // 0 stands both for an index out of range and, at index 2, for a signal that is not a number.
    QCOMPARE(signalLevels, (QList<int>{0, -40, -70, 0, 0}));
    QVERIFY(mItems->DoWiFiSsidExist("Beta Net"));
    QVERIFY(!mItems->DoWiFiSsidExist("beta net"));
    QVERIFY(!mItems->DoWiFiSsidExist("Alph"));
}

void WifiOperationsTest::joinRunsInTheWifiThreadAndKeyIsNeverLogged()
{
    // Without this, calls left from earlier slots could satisfy waitForCalls(1) before the join
    // has started.
    mFakes.clearCalls();
    // The saved-network query hangs until released: the call must not wait.
    mFakes.block(kWpaCli, "-iwlan0 list_networks", "network id / ssid / bssid / flags\n");
    // The released list has no networks, so the join adds one. The id 7 answered here must then
    // turn up in the commands that follow.
    mFakes.answer(kWpaCli, "-iwlan0 add_network", "7\n");
    mFakes.answer(kWpaCli, "-iwlan0 set_network *", "OK\n");
    // The pattern matches both enable_network and disable_network.
    mFakes.answer(kWpaCli, "-iwlan0 *able_network *", "OK\n");
    mFakes.answer(kWpaCli, "-iwlan0 select_network *", "OK\n");
    mFakes.answer(kWpaCli, "-iwlan0 save_config", "OK\n");
    // False comes back while the query still hangs, so it says nothing about how the join ends.
    QCOMPARE(mItems->DoConnectWiFi("Alpha", kKey), false);
    // Shows that the Wi-Fi thread has reached the blocked query; only then is it released.
    QVERIFY(mFakes.waitForCalls(1));
    mFakes.release(kWpaCli);

    // Saving comes after the network is set and selected, so once this line is logged the calls
    // checked below have been recorded.
    QVERIFY(QTest::qWaitFor([this] { return mLog->contains("save config OK"); }, 60000));
    const QList<QStringList> calls = mFakes.argvs(kWpaCli);
    QVERIFY(calls.contains(wpa({"set_network", "7", "ssid", "\"Alpha\""})));
    // wpa_supplicant takes a passphrase in double quotes. The quote inside the key is passed on as
    // it is, with no escaping.
    QVERIFY(calls.contains(wpa({"set_network", "7", "psk", QStringLiteral("\"%1\"").arg(kKey)})));
    QVERIFY(calls.contains(wpa({"select_network", "7"})));
    QVERIFY(!mLog->containsText("s3cret"));
}

void WifiOperationsTest::savedNetworkIsFoundByExactName()
{
    mFakes.answer(kWpaCli, "-iwlan0 list_networks",
                  "network id / ssid / bssid / flags\n0\tHome Net\tany\t[CURRENT]\n");
    QVERIFY(mItems->DoCheckWiFiSsid("Home Net"));
    // "Home" is only the beginning of the saved name, so a prefix or substring match would fail
    // here.
    QVERIFY(!mItems->DoCheckWiFiSsid("Home"));
}

void WifiOperationsTest::disconnectLeavesTheCurrentNetwork()
{
    mFakes.answer(kWpaCli, "-iwlan0 status", "wpa_state=COMPLETED\nid=2\nssid=Home Net\n");
    // One pattern answers both disable_network and remove_network.
    mFakes.answer(kWpaCli, "-iwlan0 *_network *", "OK\n");
    QCOMPARE(mItems->GetCurWiFiSsid(), QString("Home Net"));
    // Drops the status query made for the name, leaving only what the disconnect itself runs. Both
    // commands must carry id 2 from the status answer.
    mFakes.clearCalls();
    mItems->DoDisConnectWiFi();
    const QList<QStringList> calls = mFakes.argvs(kWpaCli);
    QVERIFY(calls.contains(wpa({"disable_network", "2"})));
    QVERIFY(calls.contains(wpa({"remove_network", "2"})));
    QVERIFY(mLog->contains("disable_network OK"));
}

void WifiOperationsTest::storedSettingsChangeInMemory()
{
    const QByteArray fileBefore = mWork.readFile("config.xml");
    // Setting true and then false shows that the getter follows the setter, whichever value the
    // demo settings start with.
    mItems->SetWiFiOnoffStates(true);
    QVERIFY(mItems->GetWiFiOnoffStates());
    mItems->SetWiFiOnoffStates(false);
    QVERIFY(!mItems->GetWiFiOnoffStates());
    mItems->SetWiFiSsid("Office 2");
    QCOMPARE(mItems->GetWiFiSsid(), QString("Office 2"));
    mItems->SetWiFiPassword(kKey);
    QCOMPARE(mItems->GetWiFiPassword(), QString(kKey));
    // ItemState keeps no separate copy for itself: the key is also readable from the shared
    // settings instance.
    QCOMPARE(ReadWriteConfig::GetInstance()->getWiFiPassword(), QString(kKey));
    // Only the next save writes them.
    QCOMPARE(mWork.readFile("config.xml"), fileBefore);
}

void WifiOperationsTest::qmlCanSetButNotReadTheStoredKey()
{
    // The type has to be registered before the component is compiled, or its "import ItemState
    // 1.0" fails.
    ChangeItemState::registerQmlType();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // kinds() looks each name up on the element without calling it. An invokable method gives
    // "function", and a name QML can't see gives "undefined".
    component.setData("import QtQuick 2.12\nimport ItemState 1.0\n"
                      "ItemState {\n"
                      "    id: element\n"
                      "    function kinds(names) {\n"
                      "        var result = []\n"
                      "        for (var i = 0; i < names.length; ++i)\n"
                      "            result.push(typeof element[names[i]])\n"
                      "        return result\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    // create() hands ownership to the caller, and the element is destroyed before the component
    // and the engine.
    std::unique_ptr<QObject> element(component.create());
    QVERIFY2(element, qPrintable(component.errorString()));
    const QStringList offered{"GetWiFiStatus", "GetCurWiFiSsid", "DoConnectWiFi",
                              "DoDisConnectWiFi", "DoScanWiFi", "GetWiFiListCount",
                              "GetWiFiSSID", "GetWiFiSignal", "DoWiFiSsidExist",
                              "DoCheckWiFiSsid", "GetWiFiOnoffStates", "SetWiFiOnoffStates",
                              "GetWiFiSsid", "SetWiFiSsid", "SetWiFiPassword"};
    QVariant kinds;
    // Arguments and results of a function written in QML pass as QVariant, so the string list is
    // wrapped.
    QVERIFY(QMetaObject::invokeMethod(element.get(), "kinds", Q_RETURN_ARG(QVariant, kinds),
                                      Q_ARG(QVariant, offered)));
    for (const QString &kind : kinds.toStringList())
        QCOMPARE(kind, QString("function"));
    // The loop above would also pass on an empty or shortened list; the size rules that out.
    QCOMPARE(kinds.toStringList().size(), offered.size());
    QVERIFY(QMetaObject::invokeMethod(element.get(), "kinds", Q_RETURN_ARG(QVariant, kinds),
                                      Q_ARG(QVariant, QStringList{"GetWiFiPassword"})));
    // The method exists in C++, as storedSettingsChangeInMemory calls it, but QML must not see it.
    // Making it invokable, a slot or a property would turn this into another kind.
    QCOMPARE(kinds.toStringList(), QStringList{"undefined"});
}

KELVARA_GUI_TEST_MAIN(WifiOperationsTest)
#include "tst_wifioperations.moc"
