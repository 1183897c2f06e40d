// The Wi-Fi manager against a fake wpa_cli and dhcpcd that record their argv
// and answer what the test wrote: the status and scan answers as the manager
// reads them, the exact commands of a join and a disconnect, DHCP, programs
// that hang, the poll, several threads at once, and a key that never reaches
// the log.

#include "fakeprograms.h"
#include "logcapture.h"
#include "network/qtenetworkmanager.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const char kWpaCli[] = "wpa_cli";
const char kDhcpcd[] = "dhcpcd";
const char kScanHeader[] = "bssid / frequency / signal level / flags / ssid\n";
const char kListHeader[] = "network id / ssid / bssid / flags\n";
const char kHomeBssid[] = "c8:3a:35:12:34:56";
// The ordinary limit for both programs. Tests of hung programs replace it through setTimeLimits(),
// so a run that is meant to end never comes near it.
const int kLongLimitMs = 30000;

// The state, name, id, IP address and access point that many tests expect back. Several keys end
// in another key: bssid in ssid, uuid in id, p2p_device_address in address. A reader that matched
// part of a key would therefore pick up a wrong value from this very answer.
const char kFullStatus[] = "bssid=c8:3a:35:12:34:56\n"
                           "freq=2437\n"
                           "ssid=Home Net\n"
                           "id=2\n"
                           "mode=station\n"
                           "pairwise_cipher=CCMP\n"
                           "key_mgmt=WPA2-PSK\n"
                           "wpa_state=COMPLETED\n"
                           "ip_address=192.168.1.20\n"
                           "p2p_device_address=ee:ee:ee:ee:ee:ee\n"
                           "address=a0:b1:c2:d3:e4:f5\n"
                           "uuid=1a2b3c4d-0000-5555-9999-a0b1c2d3e4f5\n";

using Row = QTENetworkManager::Row;

// Gives the whole argv as the fake records it, program name first, so wpa({"status"}) is wpa_cli,
// -iwlan0, status. Comparing lists rather than one joined line also proves that a name with blanks
// arrived as a single argument.
QStringList wpa(const QStringList &arguments)
{
    return QStringList{kWpaCli, "-iwlan0"} + arguments;
}

// Managers are never freed (their thread runs until the process ends); the
// list keeps them reachable.
// Their time limits are long, so that a loaded machine can't make a normal
// run count as hung; tests of hung programs shorten them.
QTENetworkManager *newManager(int pollIntervalMs = 0)
{
    // Static, so the managers outlive the test that made them. A test that connects a manager to
    // its own locals has to think of signals that come after it returns.
    static QList<QTENetworkManager *> managers;
    QTENetworkManager::Options options;
    // With the default of 0 the manager makes no status calls of its own accord. The tests that
    // compare complete call lists depend on that.
    options.pollIntervalMs = pollIntervalMs;
    options.wpaCliLimitMs = kLongLimitMs;
    options.dhcpcdLimitMs = kLongLimitMs;
    managers << new QTENetworkManager(options);
    return managers.constLast();
}

// A scan row as one text, for table comparisons.
QString rowText(const Row &row)
{
    // A key the row lacks and a key with an empty value both give an empty field, so the tables
    // can't tell the two apart. The order of the keys here is the order of the fields in every
    // expected row text.
    QStringList fields;
    for (const char *key : {"name", "type", "encryp", "pass", "bssid", "freq", "signal", "flag",
                            "status"})
        fields << row.value(key);
    return fields.join('|');
}

QStringList rowTexts(const QList<Row> &rows)
{
    QStringList texts;
    for (const Row &row : rows)
        texts << rowText(row);
    return texts;
}

// Receives in the test's thread what the Wi-Fi thread emits.
class StateRelay : public QObject
{
    Q_OBJECT
signals:
    // The relay lives in the test's thread, so a signal from the Wi-Fi thread is queued for it and
    // arrives while the test runs its event loop, as the QTRY macros do. A QSignalSpy set directly
    // on the manager would be filled in the emitting thread instead, while the test reads it.
    void status(const QString &state);
};

} // namespace

// Qt Test runs the slots in the order they are declared. A manager made with polling on keeps
// polling after its test, and the two tests that make one stand behind those that compare exact
// call lists. Such a comparison placed after them could meet status calls it didn't cause.
class WifiManagerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusAnswerFillsTheFieldsByExactKeys_data();
    void statusAnswerFillsTheFieldsByExactKeys();
    void laterAnswersKeepTheFieldsTheyLack();
    void scanRowsFollowTheResultLines_data();
    void scanRowsFollowTheResultLines();
    void scanWhoseResultsCantBeReadChangesNothing();
    void savedNetworksAreMatchedByExactName();
    void joinRunsTheExactCommandsInOrder_data();
    void joinRunsTheExactCommandsInOrder();
    void joinHandsTheNameItselfToWpaSupplicant_data();
    void joinHandsTheNameItselfToWpaSupplicant();
    void failAtAStepEndsTheJoinThere_data();
    void failAtAStepEndsTheJoinThere();
    void failedSaveStillCountsAsJoined();
    void joinOfANetworkTheScanDoesNotShowStopsAfterAdding();
    void joinAskedBySignalRunsInTheWifiThread();
    void disconnectDisablesAndRemovesTheCurrentNetwork_data();
    void disconnectDisablesAndRemovesTheCurrentNetwork();
    void dhcpRunsOnTheInterfaceAndGivesItsWaitStatus_data();
    void dhcpRunsOnTheInterfaceAndGivesItsWaitStatus();
    void hungProgramIsKilledAtItsLimit_data();
    void hungProgramIsKilledAtItsLimit();
    void pollEmitsTheStateEveryStep();
    void queriesFromThreeThreadsAtOnce();
    void keyNeverReachesTheLog();

private:
    void answerStatus(const QByteArray &answer) { mFakes->answer(kWpaCli, "-iwlan0 status", answer); }
    // Takes the rows without the header line, which is put in front here. An empty argument thus
    // stands for a scan that found nothing, not for a program that printed nothing.
    void answerScan(const QByteArray &lines)
    {
        mFakes->answer(kWpaCli, "-iwlan0 scan_results", kScanHeader + lines);
    }
    void answerSaved(const QByteArray &lines)
    {
        mFakes->answer(kWpaCli, "-iwlan0 list_networks", kListHeader + lines);
    }
    // A wpa_supplicant that says "OK" to every command and hands out network
    // ids from 3.
    void answerOkToEverything()
    {
        // The catch-all comes first, and the narrower rules below take over for their own calls.
        // Tests add their failing or blocking rules after calling this.
        mFakes->answer(kWpaCli, "*", "OK\n");
        // The first add_network prints 3 and the next one 4. Tests that join twice with one set of
        // fakes find the second join by that 4.
        mFakes->count(kWpaCli, "-iwlan0 add_network", 3);
        // Without its own answer a status query would get "OK", which has no wpa_state line.
        // SCANNING gives the state signals a value the tests can recognise.
        answerStatus("wpa_state=SCANNING\n");
        answerSaved("");
    }
    // The wpa_cli calls without the status queries in between.
    QList<QStringList> commandsWithoutStatus() const
    {
        // Commands sent through the manager's runner are followed by a status query. Leaving those
        // out gives the remaining commands fixed positions, which the tests use as indexes.
        QList<QStringList> out;
        for (const QStringList &argv : mFakes->argvs(kWpaCli)) {
            if (argv != wpa({"status"}))
                out << argv;
        }
        return out;
    }

    std::unique_ptr<TempWorkDir> mWork;
    std::unique_ptr<FakePrograms> mFakes;
};

// Runs before every test function and again before every data row, so answers, recorded calls and
// uninstalled programs don't carry over from one row to the next.
void WifiManagerTest::init()
{
    mWork = std::make_unique<TempWorkDir>();
    mFakes = std::make_unique<FakePrograms>();
    QVERIFY(mFakes->isValid());
    mFakes->install({kWpaCli, kDhcpcd});
}

void WifiManagerTest::cleanup()
{
    // cleanup() follows every data row, so this check applies to each of them without being
    // repeated in the tests.
    QVERIFY(mFakes->refused().isEmpty());
    // Taken down in the reverse of the order in which init() made them.
    mFakes.reset();
    mWork.reset();
}

void WifiManagerTest::statusAnswerFillsTheFieldsByExactKeys_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("networkid");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("identity");

    // The identity is the address line with its colons taken out: a0:b1:c2:d3:e4:f5 becomes
    // a0b1c2d3e4f5.
    QTest::newRow("full answer") << true << QByteArray(kFullStatus) << "COMPLETED" << "Home Net"
                                 << "2" << "192.168.1.20" << "a0b1c2d3e4f5";
    QTest::newRow("p2p address is not the address")
        << true << QByteArray("wpa_state=DISCONNECTED\np2p_device_address=ee:ee:ee:ee:ee:ee\n")
        << "DISCONNECTED" << "" << "" << "" << "";
    // Every line misses a real key by a little: another case, a blank before the = sign, a blank
    // at the start, a longer key, a shorter one. Keys are compared whole and untrimmed, so all
    // fields stay empty.
    QTest::newRow("near keys are no keys")
        << true << QByteArray("Wpa_state=X\nssid =Y\n ssid=Z\nid_str=home\nbssid_x=1\nip=1.2.3.4\n")
        << "" << "" << "" << "" << "";
    // The line is cut at its first = sign and the value isn't trimmed. "ssid= a=b c " gives the
    // key ssid and the value " a=b c ", blanks at both ends included.
    QTest::newRow("value keeps its = signs and blanks")
        << true << QByteArray("ssid= a=b c \nid=7\n") << "" << " a=b c " << "7" << "" << "";
    // The carriage return belongs to the line end. If it stayed, the state would be "SCANNING\r"
    // and no comparison with a plain state name would hold.
    QTest::newRow("CR LF line ends") << true
                                     << QByteArray("wpa_state=SCANNING\r\nssid=Cafe\r\n"
                                                   "address=00:11:22:33:44:55\r\n")
                                     << "SCANNING" << "Cafe" << "" << "" << "001122334455";
    QTest::newRow("UTF-8 SSID") << true << QByteArray("ssid=客厅 5G\n") << "" << "客厅 5G" << ""
                                << "" << "";
    // Six escaped bytes, three for each character, give the same name as the raw UTF-8 in the row
    // above. Both spellings must lead to one name.
    QTest::newRow("escaped SSID") << true << QByteArray("ssid=\\xe5\\xae\\xa2\\xe5\\x8e\\x85 5G\n")
                                  << "" << "客厅 5G" << "" << "" << "";
    QTest::newRow("empty answer") << true << QByteArray() << "" << "" << "" << "" << "";
    QTest::newRow("program can't start") << false << QByteArray() << "" << "" << "" << "" << "";
}

void WifiManagerTest::statusAnswerFillsTheFieldsByExactKeys()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, answer);
    QFETCH(QString, status);
    QFETCH(QString, name);
    QFETCH(QString, networkid);
    QFETCH(QString, ip);
    QFETCH(QString, identity);

    QTENetworkManager *manager = newManager();
    answerStatus(answer);
    // Covers disable_network and remove_network, which the disconnect at the end of this test
    // sends.
    mFakes->answer(kWpaCli, "-iwlan0 *_network*", "OK\n");
    if (!installed)
        mFakes->uninstall(kWpaCli);

    QCOMPARE(manager->doGetWiFiStatus(), status);
    QCOMPARE(manager->doGetCurWiFiSsid(), name);
    QCOMPARE(manager->doGetCurIpAddress(), ip);
    QCOMPARE(manager->doGetCurMacAddress(), identity);
    // Each of the four getters asks wpa_cli again instead of returning a stored value, hence four
    // status calls. An uninstalled program can't record anything, hence none.
    QCOMPARE(mFakes->argvs().size(), installed ? 4 : 0);
    for (const QStringList &argv : mFakes->argvs())
        QCOMPARE(argv, wpa({"status"}));

    // The network id is what a disconnect acts on.
    if (installed) {
        mFakes->clearCalls();
        manager->doDisConnectWiFi();
        // With no id known the command carries no id argument at all, which is a different argv
        // from one that ends in an empty argument.
        const QStringList expected = networkid.isEmpty() ? wpa({"disable_network"})
                                                         : wpa({"disable_network", networkid});
        QCOMPARE(commandsWithoutStatus().value(0), expected);
    }
}

// A status answer is merged into the stored fields: a key it contains overwrites the field, a key
// it lacks leaves the old value in place. A failed start counts as an answer with no keys.
void WifiManagerTest::laterAnswersKeepTheFieldsTheyLack()
{
    QTENetworkManager *manager = newManager();
    QVERIFY(manager->wifiList().isEmpty());
    answerStatus(kFullStatus);
    QCOMPARE(manager->doGetCurIpAddress(), QString("192.168.1.20"));

    answerStatus("wpa_state=ASSOCIATING\nssid=Other\n");
    QCOMPARE(manager->doGetWiFiStatus(), QString("ASSOCIATING"));
    QCOMPARE(manager->doGetCurWiFiSsid(), QString("Other"));
    // This call has just read the shorter answer, which has no ip_address line, so the value can
    // only be the one from the full answer before.
    QCOMPARE(manager->doGetCurIpAddress(), QString("192.168.1.20"));
    QCOMPARE(manager->doGetCurMacAddress(), QString("a0b1c2d3e4f5"));

    // A wpa_cli that can't start leaves everything as the last answer left it.
    mFakes->uninstall(kWpaCli);
    QCOMPARE(manager->doGetWiFiStatus(), QString("ASSOCIATING"));
    QCOMPARE(manager->doGetCurMacAddress(), QString("a0b1c2d3e4f5"));
}

void WifiManagerTest::scanRowsFollowTheResultLines_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("rows");

    // name|type|encryp|pass|bssid|freq|signal|flag|status; the status answer
    // names c8:3a:35:12:34:56 as the connected access point.
    QTest::newRow("header only") << QByteArray() << QStringList();
    // Type and encryption come from the flags: WPA or WEP in them gives that type and YES, neither
    // gives an empty type and NO. The pass field stays empty, as a scan knows no key.
    QTest::newRow("WPA, WEP and open")
        << QByteArray("00:00:00:00:00:01\t2412\t-40\t[WPA2-PSK-CCMP][ESS]\tAlpha\n"
                      "00:00:00:00:00:02\t2437\t-60\t[WEP][ESS]\tBravo\n"
                      "00:00:00:00:00:03\t5180\t-75\t[ESS]\tCharlie\n")
        << QStringList{"Alpha|WPA|YES||00:00:00:00:00:01|2412|-40|[WPA2-PSK-CCMP][ESS]|",
                       "Bravo|WEP|YES||00:00:00:00:00:02|2437|-60|[WEP][ESS]|",
                       "Charlie||NO||00:00:00:00:00:03|5180|-75|[ESS]|"};
    // The flags hold both words with WEP in front, so the result shows that the order of the tests
    // decides and not the order in the text.
    QTest::newRow("WPA is tested before WEP")
        << QByteArray("00:00:00:00:00:04\t2412\t-50\t[WEP][WPA-PSK-TKIP]\tMixed\n")
        << QStringList{"Mixed|WPA|YES||00:00:00:00:00:04|2412|-50|[WEP][WPA-PSK-TKIP]|"};
    // wpa_cli prints an SSID with printf-style escapes; the rows hold the
    // names themselves. A hidden network's name of zero bytes gives no row.
    QTest::newRow("hidden network of zero bytes gives no row")
        << QByteArray("00:00:00:00:00:05\t2412\t-50\t[ESS]\t\\x00\\x00\n"
                      "00:00:00:00:00:06\t2412\t-51\t[ESS]\tKept\\x00\n")
        << QStringList{QString("Kept") + QChar(0) + "||NO||00:00:00:00:00:06|2412|-51|[ESS]|"};
    // The escapes stand for bytes, not characters, so the name must be unescaped first and decoded
    // as UTF-8 afterwards. Turning every escape into a character of its own would give six wrong
    // ones here.
    QTest::newRow("name starting with a Chinese character")
        << QByteArray("00:00:00:00:00:0a\t2412\t-52\t[WPA2-PSK-CCMP]\t"
                      "\\xe5\\xae\\xb6\\xe9\\x87\\x8c 5G\n")
        << QStringList{QString::fromUtf8("家里 5G") + "|WPA|YES||00:00:00:00:00:0a|2412|-52|[WPA2-PSK-CCMP]|"};
    // Past the C++ literal, wpa_cli's text is a\\b\"c\td with its escapes, and the name is a,
    // backslash, b, quote, c, a real tab, d. The tab appears as an escape in the answer, so it
    // can't be taken for a field separator.
    QTest::newRow("backslash, quote and tab")
        << QByteArray("00:00:00:00:00:0b\t2412\t-53\t[ESS]\ta\\\\b\\\"c\\td\n")
        << QStringList{"a\\b\"c\td||NO||00:00:00:00:00:0b|2412|-53|[ESS]|"};
    // A byte that doesn't decode is kept as 0xDC00 plus its value: 0xBC becomes 0xDCBC and 0xD2
    // becomes 0xDCD2. Valid UTF-8 never yields such a lone surrogate, so a join can turn the name
    // back into exactly the bytes it came from.
    QTest::newRow("bytes that are no UTF-8 keep their value")
        << QByteArray("00:00:00:00:00:0c\t2412\t-54\t[ESS]\t\\xbc\\xd2\n")
        << QStringList{QString(QChar(0xDCBC)) + QChar(0xDCD2) + "||NO||00:00:00:00:00:0c|2412|-54|[ESS]|"};
    QTest::newRow("SSID with blanks comes through whole")
        << QByteArray("00:00:00:00:00:07\t2462\t-55\t[WPA2-PSK-CCMP]\t My  Home Net \n")
        << QStringList{" My  Home Net |WPA|YES||00:00:00:00:00:07|2462|-55|[WPA2-PSK-CCMP]|"};
    // An empty name still gives a row, unlike a name of zero bytes. A line that stops early gives
    // a row too, with the fields it lacks left empty.
    QTest::newRow("empty SSID and missing fields")
        << QByteArray("00:00:00:00:00:08\t2412\t-70\t[ESS]\t\n"
                      "00:00:00:00:00:09\t2412\n")
        << QStringList{"||NO||00:00:00:00:00:08|2412|-70|[ESS]|",
                       "||NO||00:00:00:00:00:09|2412|||"};
    // Two access points share one name and differ in the last digit of the bssid. The state goes
    // to the row whose bssid equals the one in the status answer; matching by name would mark
    // both.
    QTest::newRow("status only on the connected access point")
        << QByteArray("c8:3a:35:12:34:56\t2437\t-45\t[WPA2-PSK-CCMP]\tHome Net\n"
                      "c8:3a:35:12:34:57\t2437\t-65\t[WPA2-PSK-CCMP]\tHome Net\n")
        << QStringList{"Home Net|WPA|YES||c8:3a:35:12:34:56|2437|-45|[WPA2-PSK-CCMP]|COMPLETED",
                       "Home Net|WPA|YES||c8:3a:35:12:34:57|2437|-65|[WPA2-PSK-CCMP]|"};
}

void WifiManagerTest::scanRowsFollowTheResultLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, rows);

    QTENetworkManager *manager = newManager();
    answerStatus(kFullStatus);
    answerScan(lines);
    // The scan doesn't query the status itself, so the connected bssid and its state must be known
    // beforehand. Without this line the COMPLETED in the last table row would be missing.
    QCOMPARE(manager->doGetWiFiStatus(), QString("COMPLETED"));
    mFakes->clearCalls();

    QSignalSpy refreshed(manager, &QTENetworkManager::sigRefreshed);
    QSignalSpy status(manager, &QTENetworkManager::sigStatusChanged);
    manager->doScanWiFi();
    // The scan runs in the calling thread and the spy is called directly, so the signal has been
    // counted by the time doScanWiFi() returns and no waiting is needed.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(status.count(), 0);
    QCOMPARE(mFakes->argvs(), (QList<QStringList>{wpa({"scan"}), wpa({"scan_results"})}));
    QCOMPARE(rowTexts(manager->wifiList()), rows);
}

// A failed scan must not look like a scan that found nothing: the list from the earlier scan
// stays, and no refresh is announced.
void WifiManagerTest::scanWhoseResultsCantBeReadChangesNothing()
{
    QTENetworkManager *manager = newManager();
    answerScan("00:00:00:00:00:01\t2412\t-40\t[ESS]\tAlpha\n");
    manager->doScanWiFi();
    QCOMPARE(manager->wifiList().size(), 1);

    QSignalSpy refreshed(manager, &QTENetworkManager::sigRefreshed);
    mFakes->uninstall(kWpaCli);
    manager->doScanWiFi();
    QCOMPARE(refreshed.count(), 0);
    QCOMPARE(rowTexts(manager->wifiList()), QStringList{"Alpha||NO||00:00:00:00:00:01|2412|-40|[ESS]|"});
    // The lookup by name works on the kept list and gives an empty row for a name that isn't in
    // it.
    QCOMPARE(manager->getConnectWiFi("Alpha").value("bssid"), QString("00:00:00:00:00:01"));
    QVERIFY(manager->getConnectWiFi("Bravo").isEmpty());
}

void WifiManagerTest::savedNetworksAreMatchedByExactName()
{
    QTENetworkManager *manager = newManager();
    // Two names differ only in case, and one contains a semicolon and a blank. Fields are
    // separated by tabs alone, so neither character may split a name.
    answerSaved("0\tHome Net\tany\t[CURRENT]\n"
                "1\thome net\tany\t\n"
                "4\tLab; 5G\t00:11:22:33:44:55\t[DISABLED]\n");
    const QList<Row> saved = manager->getListNetwork();
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved.at(0), (Row{{"networkid", "0"}, {"name", "Home Net"}, {"bssid", "any"},
                               {"flag", "[CURRENT]"}}));
    QCOMPARE(saved.at(2).value("name"), QString("Lab; 5G"));
    QCOMPARE(saved.at(2).value("networkid"), QString("4"));
    QCOMPARE(mFakes->argvs().constLast(), wpa({"list_networks"}));

    QVERIFY(manager->doCheckWiFiSsid("Home Net"));
    // True because entry 1 is spelled this way, not because case is ignored; the all-capitals
    // spelling further down is refused.
    QVERIFY(manager->doCheckWiFiSsid("home net"));
    QVERIFY(manager->doCheckWiFiSsid("Lab; 5G"));
    QVERIFY(!manager->doCheckWiFiSsid("HOME NET"));
    QVERIFY(!manager->doCheckWiFiSsid("Home"));

    // Names that wpa_cli escapes are compared as the names themselves.
    answerSaved("5\t\\xe5\\xae\\xb6\tany\t\n"
                "6\tsay \\\"hi\\\"\tany\t\n");
    QVERIFY(manager->doCheckWiFiSsid(QString::fromUtf8("家")));
    QVERIFY(manager->doCheckWiFiSsid("say \"hi\""));
    // The escaped spelling is itself a possible name, made of backslashes and letters, and no
    // saved network has that one.
    QVERIFY(!manager->doCheckWiFiSsid("\\xe5\\xae\\xb6"));
    QCOMPARE(manager->getListNetwork().value(0).value("name"), QString::fromUtf8("家"));

    mFakes->uninstall(kWpaCli);
    // Unlike the status fields and the scan list, the saved networks aren't remembered: a query
    // that fails gives an empty list, and every name then counts as not saved.
    QVERIFY(manager->getListNetwork().isEmpty());
    QVERIFY(!manager->doCheckWiFiSsid("Home Net"));
}

void WifiManagerTest::joinRunsTheExactCommandsInOrder_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("psk");
    QTest::addColumn<QList<QStringList>>("commands");

    // Placed after each command that goes through the runner. list_networks, scan and scan_results
    // are read in another way and have no status query behind them.
    const QStringList status = wpa({"status"});
    // The first saved entry with this name, id 1, is removed before the new one is added. The key
    // holds a blank, a semicolon, quotes and a percent sign; it arrives as one argument, with
    // quotes put around it and nothing inside changed.
    QTest::newRow("WPA with a saved namesake")
        << QByteArray("[WPA2-PSK-CCMP][ESS]")
        << QByteArray("1\tHome Net\tany\t\n4\tHome Net\tany\t\n")
        << "Home Net" << "p@ss w;rd \"x\" 100%"
        << QList<QStringList>{wpa({"list_networks"}),
                              wpa({"remove_network", "1"}), status,
                              wpa({"add_network"}), status,
                              wpa({"scan"}), wpa({"scan_results"}),
                              wpa({"set_network", "3", "ssid", "\"Home Net\""}), status,
                              wpa({"set_network", "3", "psk", "\"p@ss w;rd \"x\" 100%\""}), status,
                              wpa({"enable_network", "3"}), status,
                              wpa({"select_network", "3"}), status,
                              wpa({"save_config"}), status};
    // WEP needs key_mgmt NONE before its key, and the key goes to wep_key0 instead of psk. The %s
    // and %c in name and key would show if either were ever used as a format string.
    QTest::newRow("WEP") << QByteArray("[WEP][ESS]") << QByteArray() << "it's \"ours\" %s"
                         << "ab%cd;ef"
                         << QList<QStringList>{
                                wpa({"list_networks"}),
                                wpa({"add_network"}), status,
                                wpa({"scan"}), wpa({"scan_results"}),
                                wpa({"set_network", "3", "ssid", "\"it's \"ours\" %s\""}), status,
                                wpa({"set_network", "3", "key_mgmt", "NONE"}), status,
                                wpa({"set_network", "3", "wep_key0", "\"ab%cd;ef\""}), status,
                                wpa({"enable_network", "3"}), status,
                                wpa({"select_network", "3"}), status,
                                wpa({"save_config"}), status};
    // An open network gets key_mgmt NONE and no key command. The saved network has another name
    // and is left alone.
    QTest::newRow("open network") << QByteArray("[ESS]") << QByteArray("0\tElsewhere\tany\t\n")
                                  << "Cafe; reboot" << ""
                                  << QList<QStringList>{
                                         wpa({"list_networks"}),
                                         wpa({"add_network"}), status,
                                         wpa({"scan"}), wpa({"scan_results"}),
                                         wpa({"set_network", "3", "ssid", "\"Cafe; reboot\""}), status,
                                         wpa({"set_network", "3", "key_mgmt", "NONE"}), status,
                                         wpa({"enable_network", "3"}), status,
                                         wpa({"select_network", "3"}), status,
                                         wpa({"save_config"}), status};
}

void WifiManagerTest::joinRunsTheExactCommandsInOrder()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, saved);
    QFETCH(QString, ssid);
    QFETCH(QString, psk);
    QFETCH(QList<QStringList>, commands);

    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    answerSaved(saved);
    // The wanted name appears twice, and the later, weaker access point has WPA flags. In the WEP
    // and open cases a join that took its type from that row would send a psk command, so the
    // first row with the name must decide.
    answerScan("00:00:00:00:00:01\t2412\t-40\t[WPA2-PSK-CCMP]\tNeighbour\n"
               "00:00:00:00:00:02\t2437\t-50\t" + flags + "\t" + ssid.toUtf8() + "\n"
               "00:00:00:00:00:03\t2437\t-90\t[WPA2-PSK-CCMP]\t" + ssid.toUtf8() + "\n");

    QSignalSpy status(manager, &QTENetworkManager::sigStatusChanged);
    QSignalSpy refreshed(manager, &QTENetworkManager::sigRefreshed);
    QVERIFY(manager->doConnectWiFi(ssid, psk));
    QCOMPARE(mFakes->argvs(kWpaCli), commands);
    // One state signal per command of the runner, with the state just read.
    QCOMPARE(status.count(), commands.count(wpa({"status"})));
    QCOMPARE(status.constLast().at(0).toString(), QString("SCANNING"));
    QCOMPARE(refreshed.count(), 1);
    // A join ends with saving the configuration; asking for an address is left to doUpdateDHCP().
    QVERIFY(mFakes->argvs(kDhcpcd).isEmpty());
}

void WifiManagerTest::joinHandsTheNameItselfToWpaSupplicant_data()
{
    QTest::addColumn<QByteArray>("printed"); // as wpa_cli prints the name
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("argument"); // of "set_network 3 ssid"

    // A name with anything outside printable ASCII is passed as the hex of its bytes and without
    // quotes. wpa_supplicant tells the two forms apart by the quotes.
    QTest::newRow("Chinese") << QByteArray("\\xe5\\xae\\xb6") << QString::fromUtf8("家")
                             << "e5aeb6";
    QTest::newRow("e acute") << QByteArray("Caf\\xc3\\xa9") << QString::fromUtf8("Café")
                             << "436166c3a9";
    // One tab is enough to switch the whole name to hex: a 61, backslash 5c, b 62, quote 22, c 63,
    // tab 09, d 64.
    QTest::newRow("backslash, quote and tab")
        << QByteArray("a\\\\b\\\"c\\td") << "a\\b\"c\td" << "615c6222630964";
    // The way back from the scan table: 0xDCBC and 0xDCD2 give the bytes bc and d2 again, where
    // plain UTF-8 encoding of the name would lose them.
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("\\xbc\\xd2") << QString(QChar(0xDCBC)) + QChar(0xDCD2) << "bcd2";
    // Printable ASCII keeps the quoted form, quotes and backslashes included.
    QTest::newRow("backslash and quote only")
        << QByteArray("a\\\\b\\\"c") << "a\\b\"c" << "\"a\\b\"c\"";
    QTest::newRow("plain") << QByteArray("Home Net") << "Home Net" << "\"Home Net\"";
}

void WifiManagerTest::joinHandsTheNameItselfToWpaSupplicant()
{
    QFETCH(QByteArray, printed);
    QFETCH(QString, name);
    QFETCH(QString, argument);

    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    // A saved namesake is found by the name too, and goes first.
    answerSaved("1\t" + printed + "\tany\t\n");
    answerScan("00:00:00:00:00:02\t2437\t-50\t[WPA2-PSK-CCMP]\t" + printed + "\n");
    manager->doScanWiFi();
    QCOMPARE(manager->wifiList().value(0).value("name"), name);
    QVERIFY(manager->doCheckWiFiSsid(name));
    mFakes->clearCalls();

    QVERIFY(manager->doConnectWiFi(name, "k3y"));
    const QList<QStringList> commands = commandsWithoutStatus();
    // The positions count list_networks as 0, remove_network as 1, add_network as 2, scan and
    // scan_results as 3 and 4, then the ssid as 5 and the key as 6.
    QCOMPARE(commands.value(1), wpa({"remove_network", "1"}));
    QCOMPARE(commands.value(5), wpa({"set_network", "3", "ssid", argument}));
    QCOMPARE(commands.value(6), wpa({"set_network", "3", "psk", "\"k3y\""}));
}

void WifiManagerTest::failAtAStepEndsTheJoinThere_data()
{
    // The flags choose the kind of join, and with it whether the failing step is reached at all:
    // psk needs WPA, wep_key0 needs WEP, while enable and select come in every kind.
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("lastCommand");

    QTest::newRow("SSID") << QByteArray("[WPA2-PSK-CCMP]") << "-iwlan0 set_network * ssid *"
                          << wpa({"set_network", "3", "ssid", "\"Lab\""});
    QTest::newRow("WPA key") << QByteArray("[WPA2-PSK-CCMP]") << "-iwlan0 set_network * psk *"
                             << wpa({"set_network", "3", "psk", "\"k3y\""});
    QTest::newRow("no key management") << QByteArray("[WEP]") << "-iwlan0 set_network * key_mgmt *"
                                       << wpa({"set_network", "3", "key_mgmt", "NONE"});
    QTest::newRow("WEP key") << QByteArray("[WEP]") << "-iwlan0 set_network * wep_key0 *"
                             << wpa({"set_network", "3", "wep_key0", "\"k3y\""});
    QTest::newRow("enable") << QByteArray("[ESS]") << "-iwlan0 enable_network *"
                            << wpa({"enable_network", "3"});
    QTest::newRow("select") << QByteArray("[ESS]") << "-iwlan0 select_network *"
                            << wpa({"select_network", "3"});
}

void WifiManagerTest::failAtAStepEndsTheJoinThere()
{
    QFETCH(QByteArray, flags);
    QFETCH(QString, failing);
    QFETCH(QStringList, lastCommand);

    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    answerScan("00:00:00:00:00:02\t2437\t-50\t" + flags + "\tLab\n");
    // Set after the catch-all "OK", so one step fails while the steps before it still succeed.
    mFakes->answer(kWpaCli, failing, "FAIL\n");

    QVERIFY(!manager->doConnectWiFi("Lab", "k3y"));
    const QList<QStringList> commands = commandsWithoutStatus();
    QCOMPARE(commands.constLast(), lastCommand);
    // Saving would write a half-configured network to the configuration, so a join that fails
    // earlier must not get that far.
    QVERIFY(!commands.contains(wpa({"save_config"})));
    // The failing command was still followed by its status query.
    QCOMPARE(mFakes->argvs(kWpaCli).constLast(), wpa({"status"}));
}

void WifiManagerTest::failedSaveStillCountsAsJoined()
{
    LogCapture log;
    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    answerScan("00:00:00:00:00:02\t2437\t-50\t[ESS]\tLab\n");
    QVERIFY(manager->doConnectWiFi("Lab", ""));
    QCOMPARE(log.count("save config OK"), 1);

    mFakes->answer(kWpaCli, "-iwlan0 save_config", "FAIL\n");
    QVERIFY(manager->doConnectWiFi("Lab", ""));
    QCOMPARE(log.count("save config fail"), 1);
    // The second join was given id 4, as the counter had moved on from 3. The line shows that its
    // log came from a full second run.
    QCOMPARE(log.count("networkid = 4"), 1);
    QVERIFY(log.contains("cmd = wpa_cli -iwlan0 save_config"));
    QVERIFY(log.contains("result = FAIL"));
}

void WifiManagerTest::joinOfANetworkTheScanDoesNotShowStopsAfterAdding()
{
    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    // The scanned name begins with the wanted one, so a match on part of a name would let the join
    // go on here.
    answerScan("00:00:00:00:00:02\t2437\t-50\t[ESS]\tLab 2\n");
    QSignalSpy refreshed(manager, &QTENetworkManager::sigRefreshed);
    QVERIFY(!manager->doConnectWiFi("Lab", "k3y"));
    QCOMPARE(commandsWithoutStatus(),
             (QList<QStringList>{wpa({"list_networks"}), wpa({"add_network"}), wpa({"scan"}),
                                 wpa({"scan_results"})}));
    // The scan within the join did succeed, so the new list is announced although the join fails.
    QCOMPARE(refreshed.count(), 1);
}

void WifiManagerTest::joinAskedBySignalRunsInTheWifiThread()
{
    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    answerScan("00:00:00:00:00:02\t2437\t-50\t[WPA2-PSK-CCMP]\tLab\n");
    // The join waits on its first command until the test lets it go, so
    // the emit below can only have returned because the join was queued.
    mFakes->block(kWpaCli, "-iwlan0 list_networks", kListHeader);

    // Written in the Wi-Fi thread and read in this one, hence atomic.
    std::atomic<QThread *> emitter{nullptr};
    // The direct connection makes the lambda run in whichever thread emits. By default it would be
    // queued to the manager's thread and would name that thread whoever had emitted.
    connect(manager, &QTENetworkManager::sigStatusChanged, manager,
            [&emitter]() { emitter = QThread::currentThread(); }, Qt::DirectConnection);
    StateRelay relay;
    connect(manager, &QTENetworkManager::sigStatusChanged, &relay, &StateRelay::status);
    QSignalSpy relayed(&relay, &StateRelay::status);

    emit manager->sigConnectWiFi("Lab", "k3y");
    // Shows that the join has begun and is held at list_networks before it is let go.
    QVERIFY(mFakes->waitForCalls(1));
    mFakes->release(kWpaCli);
    // One state for each runner command of a WPA join with no saved namesake: add, ssid, psk,
    // enable, select and save.
    QTRY_COMPARE_WITH_TIMEOUT(relayed.count(), 6, 20000);
    QCOMPARE(commandsWithoutStatus().constLast(), wpa({"save_config"}));
    QVERIFY(emitter.load() != nullptr);
    QVERIFY(emitter.load() != QThread::currentThread());
    QCOMPARE(emitter.load(), manager->thread());
    // The lambda refers to the local emitter, and the manager outlives this function. A later
    // signal would write to a variable that is gone.
    disconnect(manager, &QTENetworkManager::sigStatusChanged, manager, nullptr);
}

void WifiManagerTest::disconnectDisablesAndRemovesTheCurrentNetwork_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("idArgument");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("joined, accepted") << QByteArray(kFullStatus) << QByteArray("OK\n")
                                      << QStringList{"2"} << "OK";
    QTest::newRow("joined, refused") << QByteArray(kFullStatus) << QByteArray("FAIL\n")
                                     << QStringList{"2"} << "fail";
    QTest::newRow("never joined") << QByteArray("wpa_state=INACTIVE\n") << QByteArray("FAIL\n")
                                  << QStringList() << "fail";
}

void WifiManagerTest::disconnectDisablesAndRemovesTheCurrentNetwork()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, idArgument);
    QFETCH(QString, outcome);

    LogCapture log;
    QTENetworkManager *manager = newManager();
    // The catch-all decides the answer to disable_network and remove_network alike; the status
    // rule after it keeps the queries readable even when both are refused.
    mFakes->answer(kWpaCli, "*", answer);
    answerStatus(status);
    QSignalSpy signalled(manager, &QTENetworkManager::sigStatusChanged);
    manager->doDisConnectWiFi();

    const QStringList query = wpa({"status"});
    // The first query brings the id up to date, each of the two commands has its own query, and
    // the last one closes the disconnect. A refused disable doesn't stop the remove, as the list
    // is the same for accepted and refused.
    QCOMPARE(mFakes->argvs(),
             (QList<QStringList>{query, wpa(QStringList{"disable_network"} + idArgument), query,
                                 wpa(QStringList{"remove_network"} + idArgument), query, query}));
    // Two states from the commands and one from the closing query. The query at the start sends
    // none.
    QCOMPARE(signalled.count(), 3);
    QCOMPARE(log.count("disable_network " + outcome), 1);
    QCOMPARE(log.count("remove_network " + outcome), 1);
}

void WifiManagerTest::dhcpRunsOnTheInterfaceAndGivesItsWaitStatus_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("result");

    QTest::newRow("exit 0") << "print" << 0 << 0;
    // The result has the layout of a POSIX wait status, with the exit code in the second byte:
    // code 3 gives 3 * 256 = 768. A caller that compares the result with 3 would miss it; 0 still
    // means success.
    QTest::newRow("exit 3") << "print" << 3 << 3 * 256;
    // A crash and a failed start both give -1, which no exit code can produce in this layout.
    QTest::newRow("crash") << "crash" << 0 << -1;
    QTest::newRow("can't start") << "missing" << 0 << -1;
}

void WifiManagerTest::dhcpRunsOnTheInterfaceAndGivesItsWaitStatus()
{
    QFETCH(QString, rule);
    QFETCH(int, exitCode);
    QFETCH(int, result);

    QTENetworkManager *manager = newManager();
    if (rule == "print")
        mFakes->answer(kDhcpcd, "*", "dhcpcd-9.4.1 starting\n", exitCode);
    else if (rule == "crash")
        mFakes->crash(kDhcpcd, "*");
    else
        mFakes->uninstall(kDhcpcd);

    QCOMPARE(manager->doUpdateDHCP(), result);
    if (rule != "missing")
        QCOMPARE(mFakes->argvs(), (QList<QStringList>{{kDhcpcd, "wlan0"}}));
}

void WifiManagerTest::hungProgramIsKilledAtItsLimit_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("hangingArgs");

    QTest::newRow("status query") << kWpaCli << "-iwlan0 status";
    QTest::newRow("scan results") << kWpaCli << "-iwlan0 scan_results";
    QTest::newRow("command of the runner") << kWpaCli << "-iwlan0 add_network";
    QTest::newRow("dhcp") << kDhcpcd << "wlan0";
}

void WifiManagerTest::hungProgramIsKilledAtItsLimit()
{
    QFETCH(QString, program);
    QFETCH(QString, hangingArgs);

    LogCapture log;
    QTENetworkManager *manager = newManager();
    answerStatus(kFullStatus);
    answerScan("00:00:00:00:00:01\t2412\t-40\t[ESS]\tAlpha\n");
    // Fills the scan list and the status fields while everything still answers, so there is
    // something a hung run could wrongly overwrite.
    manager->doScanWiFi();
    QCOMPARE(manager->doGetWiFiStatus(), QString("COMPLETED"));
    // Under load the runs around the hung one may time out too; each of them
    // also counts as failed and changes nothing.
    // Long enough for a fake to start and record itself on a loaded machine.
    manager->setTimeLimits(3000, 3000);
    // The program prints some text and then hangs. That text must not be taken for an answer,
    // which is why the checks below expect the old values or a failure.
    mFakes->block(program, hangingArgs, "partial answer\n");
    mFakes->clearCalls();

    QSignalSpy refreshed(manager, &QTENetworkManager::sigRefreshed);
    if (hangingArgs == "-iwlan0 status") {
        QCOMPARE(manager->doGetWiFiStatus(), QString("COMPLETED"));
        QCOMPARE(manager->doGetCurIpAddress(), QString("192.168.1.20"));
    } else if (hangingArgs == "-iwlan0 scan_results") {
        manager->doScanWiFi();
        QCOMPARE(refreshed.count(), 0);
        QCOMPARE(manager->wifiList().size(), 1);
    } else if (hangingArgs == "-iwlan0 add_network") {
        // The caller gets an empty text, not the part that was printed before the kill.
        QCOMPARE(manager->doRequestCmd({"add_network"}), QString());
    } else {
        QCOMPARE(manager->doUpdateDHCP(), -1);
    }

    const QList<FakePrograms::Call> calls = mFakes->calls();
    // Without this the loop below would pass with nothing to look at.
    QVERIFY(!calls.isEmpty());
    for (const FakePrograms::Call &call : calls)
        QVERIFY2(FakePrograms::isGone(call.pid), qPrintable(call.argv.join(' ')));
    // At least one and not exactly one, since a neighbouring run may also reach its limit on a
    // slow machine. The 3000 is the limit set above.
    QVERIFY(log.count(program + " did not end within 3000 ms and was stopped") >= 1);
}

void WifiManagerTest::pollEmitsTheStateEveryStep()
{
    StateRelay relay;
    QSignalSpy states(&relay, &StateRelay::status);
    QTENetworkManager *manager = newManager(20);
    connect(manager, &QTENetworkManager::sigStatusChanged, &relay, &StateRelay::status);

    // Before any answer the state is the empty text, and it is sent anyway.
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), 20000);
    // wpa_cli is installed but has no answer set yet, so no wpa_state has been read when the first
    // signal arrives.
    QCOMPARE(states.first().at(0).toString(), QString());

    answerStatus(kFullStatus);
    auto completedCount = [&states]() {
        int n = 0;
        // qAsConst keeps the loop from detaching the spy's list. The comparison below adds 1 for a
        // match and 0 otherwise.
        for (const QList<QVariant> &args : qAsConst(states))
            n += args.at(0).toString() == "COMPLETED";
        return n;
    };
    // An unchanged state is sent again on every step.
    QTRY_VERIFY_WITH_TIMEOUT(completedCount() >= 3, 20000);
    QCOMPARE(manager->thread()->objectName(), QString("wifi"));
    QVERIFY(manager->thread() != QThread::currentThread());
    // The manager polls on after the test, so its connection is cut before the relay and the spy
    // are destroyed.
    disconnect(manager, nullptr, &relay, nullptr);
}

void WifiManagerTest::queriesFromThreeThreadsAtOnce()
{
    // The poll runs in the Wi-Fi thread while two more threads query.
    QTENetworkManager *manager = newManager(10);
    answerStatus(kFullStatus);
    answerScan("00:00:00:00:00:01\t2412\t-40\t[ESS]\tAlpha\n");

    // Mismatches are counted and compared once at the end, because a failing QCOMPARE inside the
    // lambda would leave the lambda and not the test. Two threads, eight rounds and three checks
    // make 48 chances to go wrong.
    std::atomic<int> wrong{0};
    auto querying = [manager, &wrong]() {
        for (int i = 0; i < 8; ++i) {
            wrong += manager->doGetCurMacAddress() != "a0b1c2d3e4f5";
            wrong += manager->doGetCurIpAddress() != "192.168.1.20";
            manager->doScanWiFi();
            // Another thread may be replacing the list at this moment. The size must still be 1,
            // so a reader never sees a list that has been emptied but not yet filled again.
            wrong += manager->wifiList().size() != 1;
        }
    };
    std::unique_ptr<QThread> gui(QThread::create(querying));
    std::unique_ptr<QThread> udp(QThread::create(querying));
    gui->start();
    udp->start();
    // Both threads must have ended before their QThread objects are destroyed, and before wrong is
    // read for the result.
    QVERIFY(gui->wait(60000));
    QVERIFY(udp->wait(60000));
    QCOMPARE(wrong.load(), 0);
}

void WifiManagerTest::keyNeverReachesTheLog()
{
    // Blanks and quotes are in the key on purpose of the checks below: a log that hid just the
    // part up to the first blank or quote would still show the rest.
    const QString key = "Tr0ub4dor&3 \"x\"";
    LogCapture log;
    QTENetworkManager *manager = newManager();
    answerOkToEverything();
    answerScan("00:00:00:00:00:01\t2412\t-40\t[WPA2-PSK-CCMP]\tHome Net\n"
               "00:00:00:00:00:02\t2437\t-50\t[WEP]\tOld Lab\n");
    QVERIFY(manager->doConnectWiFi("Home Net", key));
    // This second join gets id 4, which is the number to look for in the wep_key0 log line.
    QVERIFY(manager->doConnectWiFi("Old Lab", key));
    // Refused, and then hung at the key's own step.
    mFakes->answer(kWpaCli, "-iwlan0 set_network * psk *", "FAIL\n");
    QVERIFY(!manager->doConnectWiFi("Home Net", key));
    mFakes->block(kWpaCli, "-iwlan0 set_network * psk *");
    // Shortens the wpa_cli limit alone, so the blocked key command ends after a second and the
    // message about the stopped program is logged as well.
    manager->setTimeLimits(1000, kLongLimitMs);
    QVERIFY(!manager->doConnectWiFi("Home Net", key));
    manager->doDisConnectWiFi();

    QVERIFY(log.contains("cmd = wpa_cli -iwlan0 set_network 3 ssid \"Home Net\""));
    // The command is logged up to the word psk, while the ssid command above appears with its
    // value. These lines prove that the key commands were logged at all; otherwise finding no key
    // would mean nothing.
    QVERIFY(log.contains("cmd = wpa_cli -iwlan0 set_network 3 psk"));
    QVERIFY(log.contains("cmd = wpa_cli -iwlan0 set_network 4 wep_key0"));
    QVERIFY(log.contains("wpa_cli did not end within 1000 ms and was stopped"));
    // Looks for the whole key and for two pieces of it, so a key that was shortened or cut apart
    // in the log is found too.
    for (const QString &part : {key, QString("Tr0ub4dor"), QString("4dor&3")})
        QVERIFY2(!log.containsText(part), qPrintable(part));
    // The key did reach wpa_cli.
    QVERIFY(mFakes->argvs().contains(wpa({"set_network", "3", "psk", "\"" + key + "\""})));
}

KELVARA_TEST_MAIN(WifiManagerTest)
#include "tst_wifimanager.moc"
