// The settings store over "config.xml": lookups, setters and their side
// effects, and writing the settings back. What the file itself refuses and
// carries is tst_settingsfile's.

#include "configfixtures.h"
#include "core/readwriteconfig.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Has to be the name that GetInstance() opens when called without one, since the test of the
// shared instance writes its file under it.
const char kConfigName[] = "config.xml";

using fixtures::canonical;
using fixtures::readSetting;
using fixtures::replaced;
using fixtures::writeSetting;

} // namespace

// Each test writes its own file into a temporary directory and builds stores on it, so the
// document state does not carry over. The season and the panel address do: they live in the device
// layer for the whole process, and tests that depend on them set them first.
class ReadWriteConfigTest : public QObject
{
    Q_OBJECT
private slots:
    void lookupsFollowTheFileRules_data();
    void lookupsFollowTheFileRules();
    void unreadableFileLogsAndIsNeverReplaced_data();
    void unreadableFileLogsAndIsNeverReplaced();
    void settersFollowTheKeyRules_data();
    void settersFollowTheKeyRules();
    void emptyElementTakesItsValueAndKeepsIt();
    void screenSaveCacheFollowsTheSetter();
    void seasonAndAddressReachTheDeviceLayer_data();
    void seasonAndAddressReachTheDeviceLayer();
    void saveAndReloadGiveTheSameTree();
    void noSecretReachesTheLog();
    void registrationFlagsReadSafelyWhileTheGuiThreadWrites();
    void getInstanceLogsOnceAndKeepsTheFirstFile();
    void setterOnMarkupLogsWhyNothingWasSet_data();
    void setterOnMarkupLogsWhyNothingWasSet();
};

void ReadWriteConfigTest::lookupsFollowTheFileRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray full = fixtures::fullConfig();
    // The three lists run in parallel by index. A new key needs its value at the same place in
    // both value lists.
    const QStringList keys = {"langid", "customlock", "screensave", "season", "defpwd",
                              "system", "deviceid", "wifistates", "wifissid", "wifipassword",
                              "isregister", "isbound"};
    const QStringList fullValues = {"1", "1", "1", "0x02", "741852", "963258", "0x21",
                                    "true", "HomeNet", "Kx9-wifi-key", "false", "true"};
    // An empty element reads as the zero value of its type: 0 for numbers, false for flags, empty
    // for texts.
    const QStringList emptyValues = {"0", "0", "0", "", "", "", "", "false", "", "",
                                     "false", "false"};
    for (int i = 0; i < keys.size(); ++i) {
        // Gives two rows per key, and the key is part of the row name, so a failure names the
        // getter concerned.
        QTest::addRow("full file, %s", qPrintable(keys[i])) << full << keys[i] << fullValues[i];
        QTest::addRow("empty elements, %s", qPrintable(keys[i]))
            << fixtures::emptyElementsConfig() << keys[i] << emptyValues[i];
    }

    // Only the exact text "true" counts as set. The replacement includes the opening tag so that
    // it changes this one element and not another flag with the same text.
    QTest::newRow("flag differing only in case reads false")
        << replaced(full, "<wifistates>true<", "<wifistates>True<") << "wifistates" << "false";
    QTest::newRow("flag with blanks around reads false")
        << replaced(full, "<isbound>true<", "<isbound> true <") << "isbound" << "false";
    // Numbers are read as decimal only: 0x1 gives 0 and not 1.
    QTest::newRow("number that is not decimal reads 0")
        << replaced(full, "<langid>1<", "<langid>0x1<") << "langid" << "0";
    QTest::newRow("number with letters reads 0")
        << replaced(full, "<customlock>1<", "<customlock>1a<") << "customlock" << "0";
    QTest::newRow("absent key reads 0")
        << replaced(full, "<langid>1</langid>", "") << "langid" << "0";
    // Both tags are renamed, so the file stays well-formed and only the section lookup can fail.
    QTest::newRow("absent section reads empty")
        << replaced(replaced(full, "<network>", "<netw>"), "</network>", "</netw>")
        << "wifissid" << "";

    // The langid exists only in the second section. A lookup that went on after the first one
    // would return 1 and "second" instead of 0 and "first".
    const QByteArray twoSections = R"(<config>
  <properties><system>first</system></properties>
  <properties><langid>1</langid><system>second</system></properties>
</config>)";
    QTest::newRow("second section of a name is not read")
        << twoSections << "system" << "first";
    QTest::newRow("key only in the second section is absent")
        << twoSections << "langid" << "0";

    // The langid stands once too deep and once directly under the root. Neither place is a direct
    // child of the properties section, so the result stays 0.
    const QByteArray nested = R"(<config>
  <properties><group><langid>1</langid><defpwd>deep</defpwd></group></properties>
  <network><wifissid>outer<inner>more</inner></wifissid></network>
  <langid>1</langid>
</config>)";
    QTest::newRow("key nested below the section is not found") << nested << "langid" << "0";
    QTest::newRow("key nested below the section gives no text") << nested << "defpwd" << "";

    QTest::newRow("root name is not checked")
        << QByteArray("<anything><panel><isregister>true</isregister></panel></anything>")
        << "isregister" << "true";
    QTest::newRow("no declaration reads as UTF-8")
        << QString::fromUtf8("<c><network><wifissid>咖啡馆 ☕</wifissid></network></c>").toUtf8()
        << "wifissid" << QString::fromUtf8("咖啡馆 ☕");
    QTest::newRow("declared GBK with Chinese text")
        << fixtures::gbkConfig() << "wifissid" << QString::fromUtf8("家里的网络");
    QTest::newRow("declared GBK code") << fixtures::gbkConfig() << "defpwd"
                                       << QString::fromUtf8("密码一二三");

    // An absent key and an empty one differ for this setting: absent, or in a file that cannot be
    // read, falls back to the built-in code, while an empty element is taken as it is.
    QTest::newRow("test code of a file without one is the factory's")
        << full << "testpwd" << "7315";
    QTest::newRow("test code of the file")
        << replaced(full, "<system>", "<testpwd>8642</testpwd><system>") << "testpwd" << "8642";
    QTest::newRow("empty test code stays empty")
        << replaced(full, "<system>", "<testpwd/><system>") << "testpwd" << "";
    QTest::newRow("test code of an unreadable file is the factory's")
        << QByteArray("<config><properties>") << "testpwd" << "7315";
}

void ReadWriteConfigTest::lookupsFollowTheFileRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    // The store loads the file on construction, so the file has to be written first.
    ReadWriteConfig store(dir.filePath(kConfigName));
    QCOMPARE(readSetting(store, key), expected);
}

void ReadWriteConfigTest::unreadableFileLogsAndIsNeverReplaced_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("logLine");
    // The placeholder stands for the path, which is known only once the test has its directory.
    // The other rows expect their line as it stands.
    QTest::newRow("missing") << false << QByteArray() << "Error opening file...%1";
    QTest::newRow("empty file") << true << QByteArray() << "Failed to load document...";
    QTest::newRow("not well-formed")
        << true << QByteArray("<config><properties><langid>1</langid></config>")
        << "Failed to load document...";
    // The first 300 bytes end long before the closing root tag, so the parser sees an unfinished
    // document.
    QTest::newRow("cut off mid-file") << true << fixtures::fullConfig().left(300)
                                      << "Failed to load document...";
}

void ReadWriteConfigTest::unreadableFileLogsAndIsNeverReplaced()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, file);
    QFETCH(QString, logLine);
    TempWorkDir dir;
    const QString path = dir.filePath(kConfigName);
    if (present)
        QVERIFY(dir.writeFile(kConfigName, file));
    // Capturing starts before the store is built, because the line is logged while it loads.
    LogCapture log;
    ReadWriteConfig store(path);
    const QString expectedLine = present ? logLine : logLine.arg(path);
    QVERIFY2(log.contains(expectedLine), qPrintable(log.lines().join('\n')));

    QCOMPARE(store.getLangID(), 0);
    QCOMPARE(store.getPassword(), QString());
    QVERIFY(!store.getRegisterStates());
    QCOMPARE(store.getControlTimerCount(), 0);
    // With no document loaded there is no element to change, so the setters must have no effect
    // and the getters keep giving defaults.
    store.setRegisterStates(true);
    store.setWiFiSsid("Net");
    QVERIFY(!store.getRegisterStates());
    QCOMPARE(store.getWiFiSsid(), QString());

    // The save is refused with -1. Writing here would put an empty document in the place of the
    // unreadable file, or create a file where none was.
    QCOMPARE(store.saveConfig(), -1);
    QCOMPARE(QFile::exists(path), present);
    if (present)
        QCOMPARE(dir.readFile(kConfigName), file);
    // Counts the files as well, so a temporary file left behind by the refused save would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), present ? 1 : 0);
}

void ReadWriteConfigTest::settersFollowTheKeyRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QByteArray full = fixtures::fullConfig();
    // The number settings accept 0 and 1 only. The file holds 1 for each of them, so an ignored
    // value shows as 1 and an accepted 0 as a change.
    QTest::newRow("langid 0") << full << "langid" << "0" << "0";
    QTest::newRow("langid 2 ignored") << full << "langid" << "2" << "1";
    QTest::newRow("langid -1 ignored") << full << "langid" << "-1" << "1";
    QTest::newRow("customlock 0") << full << "customlock" << "0" << "0";
    QTest::newRow("customlock 7 ignored") << full << "customlock" << "7" << "1";
    QTest::newRow("screensave 0") << full << "screensave" << "0" << "0";
    QTest::newRow("screensave 2 ignored") << full << "screensave" << "2" << "1";
    QTest::newRow("screensave -1 ignored") << full << "screensave" << "-1" << "1";
    QTest::newRow("season") << full << "season" << "0x01" << "0x01";
    QTest::newRow("administrator code") << full << "defpwd" << "000111" << "000111";
    QTest::newRow("wifi off") << full << "wifistates" << "false" << "false";
    QTest::newRow("ssid") << full << "wifissid" << "Office 5G" << "Office 5G";
    QTest::newRow("network key") << full << "wifipassword" << "n3w key" << "n3w key";
    QTest::newRow("registered") << full << "isregister" << "true" << "true";
    // A setter changes existing elements and does not create missing ones, so the getter goes on
    // giving its default even after a save and reload.
    QTest::newRow("absent key stays absent")
        << replaced(full, "<langid>1</langid>", "") << "langid" << "1" << "0";
    QTest::newRow("absent section stays absent")
        << replaced(replaced(full, "<panel>", "<pane>"), "</panel>", "</pane>") << "isregister"
        << "true" << "false";
    // The code is stored in three pieces: 74, 18 and 52. Replacing only the first would read back
    // as 99991852, so the setter has to clear the others too.
    QTest::newRow("key of text and CDATA pieces takes exactly the value")
        << replaced(full, "<defpwd>741852<", "<defpwd>74<![CDATA[18]]>52<") << "defpwd" << "9999"
        << "9999";
    QTest::newRow("only the first section of a name changes")
        << QByteArray("<c><network><wifissid>a</wifissid></network>"
                      "<network><wifissid>b</wifissid></network></c>")
        << "wifissid" << "z" << "z";
}

void ReadWriteConfigTest::settersFollowTheKeyRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    {
        // The block ends this store before the file is loaded again, so the second check can only
        // see what the save wrote.
        ReadWriteConfig store(path);
        writeSetting(store, key, value);
        QCOMPARE(readSetting(store, key), expected);
        // Setters change the document only.
        QCOMPARE(dir.readFile(kConfigName), file);
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig reloaded(path);
    // Runs for the ignored values too: a refused value must not turn up in the saved file either.
    QCOMPARE(readSetting(reloaded, key), expected);
    // The getter sees only the first section, so the second one is checked in the raw file. The
    // check hangs on the row's name: renaming the row without changing this text would silently
    // skip it.
    if (QTest::currentDataTag() == QLatin1String("only the first section of a name changes"))
        QVERIFY(dir.readFile(kConfigName).contains("<wifissid>b</wifissid>"));
}

// Follows one file through four stores in a row: fill the empty elements, read them and empty the
// code again, set the code once more, read it. Each step starts from what the one before saved.
void ReadWriteConfigTest::emptyElementTakesItsValueAndKeepsIt()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::emptyElementsConfig()));
    const QString path = dir.filePath(kConfigName);
    {
        ReadWriteConfig store(path);
        // The file writes the network name as an open and close tag and the network key as a
        // single closed tag. Neither holds a text node to overwrite, so the setter has to add one.
        store.setWiFiSsid("Shop");
        store.setWiFiPassword("shop-key");
        store.setPassword("2580");
        store.setSeason("0x02");
        store.setLangID(1);
        store.setWiFiStates(true);
        store.setRegisterStates(true);
        QCOMPARE(store.saveConfig(), 0);
    }
    {
        ReadWriteConfig store(path);
        QCOMPARE(store.getWiFiSsid(), QString("Shop"));
        QCOMPARE(store.getWiFiPassword(), QString("shop-key"));
        QCOMPARE(store.getPassword(), QString("2580"));
        QCOMPARE(store.getSeason(), QString("0x02"));
        QCOMPARE(store.getLangID(), 1);
        QVERIFY(store.getWiFiStates());
        QVERIFY(store.getRegisterStates());
        // A code once saved as empty can be set again.
        store.setPassword("");
        QCOMPARE(store.saveConfig(), 0);
    }
    {
        ReadWriteConfig store(path);
        QCOMPARE(store.getPassword(), QString());
        store.setPassword("1379");
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig store(path);
    QCOMPARE(store.getPassword(), QString("1379"));
    // Reading the season above also moved the process-wide season to 2; this puts it back to 1 for
    // the tests that follow.
    setSenceSeason(1);
}

void ReadWriteConfigTest::screenSaveCacheFollowsTheSetter()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::emptyElementsConfig()));
    ReadWriteConfig store(dir.filePath(kConfigName));
    // The cached value starts at 0 and is separate from the document; the setter updates both.
    QCOMPARE(store.getLocalScreenSave(), 0);
    store.setScreenSave(1);
    QCOMPARE(store.getLocalScreenSave(), 1);
    QCOMPARE(store.getScreenSave(), 1);
    // A value out of range is refused before it reaches the cache, which therefore stays at 1.
    store.setScreenSave(2);
    QCOMPARE(store.getLocalScreenSave(), 1);

    // Without a screensave key the cache still takes the value.
    QVERIFY(dir.writeFile("other.xml", replaced(fixtures::fullConfig(),
                                                "<screensave>1</screensave>", "")));
    ReadWriteConfig other(dir.filePath("other.xml"));
    // Reads 0 although the first store's cache holds 1, so the cache belongs to one store and is
    // not shared.
    QCOMPARE(other.getLocalScreenSave(), 0);
    other.setScreenSave(1);
    QCOMPARE(other.getLocalScreenSave(), 1);
    // The document has no element to take the value, so the two getters disagree here: 1 from the
    // cache, 0 from the document.
    QCOMPARE(other.getScreenSave(), 0);
}

void ReadWriteConfigTest::seasonAndAddressReachTheDeviceLayer_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("season 0x02") << "season" << "0x02" << 2;
    QTest::newRow("season 0x01") << "season" << "0x01" << 1;
    // The test presets 9, so an expected 9 means that the device layer was left alone.
    QTest::newRow("empty season leaves it") << "season" << "" << 9;
    QTest::newRow("season 0x00 refused") << "season" << "0x00" << 9;
    QTest::newRow("season not hex leaves it") << "season" << "summer" << 9;
    QTest::newRow("address 0x21") << "deviceid" << "0x21" << 0x21;
    // The text 0x3344 holds two bytes, 0x33 and 0x44, and the address is a single one.
    QTest::newRow("address takes the first byte") << "deviceid" << "0x3344" << 0x33;
    QTest::newRow("empty address leaves it") << "deviceid" << "" << 9;
}

void ReadWriteConfigTest::seasonAndAddressReachTheDeviceLayer()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, expected);
    TempWorkDir dir;
    QByteArray file = fixtures::fullConfig();
    // Both elements get the same text, whichever key the row names. A getter that passed on the
    // wrong element, or both, would then move the value that has to stay at 9.
    file.replace("<season>0x02</season>", "<season>" + text.toUtf8() + "</season>");
    file.replace("<deviceid>0x21</deviceid>", "<deviceid>" + text.toUtf8() + "</deviceid>");
    QVERIFY(dir.writeFile(kConfigName, file));
    ReadWriteConfig store(dir.filePath(kConfigName));
    // The presets come after the store is built, so only the getter called below can account for a
    // change.
    setSenceSeason(9);
    setPannelDeviceID(9);
    const bool season = key == "season";
    // The getter returns the text unchanged even when the device layer refuses it, as with
    // "summer".
    QCOMPARE(season ? store.getSeason() : store.getDeviceID(), text);
    QCOMPARE(int(season ? getSenceSeason() : getPannelDeviceID()), expected);
    // The other value is not touched by this getter.
    QCOMPARE(int(season ? getPannelDeviceID() : getSenceSeason()), 9);

    if (season) {
        // What the controller hands over before it stores a season.
        setSenceSeason(9);
        // Returns 0 when the season was taken over and -1 when it was refused. The rows expecting
        // 9 are the refused ones.
        QCOMPARE(ReadWriteConfig::applySeason(text), expected == 9 ? -1 : 0);
        QCOMPARE(int(getSenceSeason()), expected);
    }
    setSenceSeason(1);
    setPannelDeviceID(1);
}

void ReadWriteConfigTest::saveAndReloadGiveTheSameTree()
{
    TempWorkDir dir;
    const QByteArray original = fixtures::fullConfig();
    QVERIFY(dir.writeFile(kConfigName, original));
    const QString path = dir.filePath(kConfigName);
    {
        ReadWriteConfig store(path);
        store.setRegisterStates(true);
        // Runtime timers and meetings are never written.
        store.AddTimer(5, 1, 0, "start_meeting", "2024-05-10", "09:00", "1:2:3:4:5:6:0", true);
        store.AddMeeting(2, "Review", "2024-05-10", "09:00", "10:00", "Lin", "77");
        QCOMPARE(store.saveConfig(), 0);
    }
    const QByteArray saved = dir.readFile(kConfigName);
    // The registration flag is the one difference allowed; a timer or meeting added at run time
    // would show up as a further one.
    const QByteArray expected =
        replaced(original, "<isregister>false</isregister>", "<isregister>true</isregister>");
    // Both sides are parsed and printed again with the same indentation, so only content counts
    // here. The layout is checked separately on the raw bytes.
    QCOMPARE(canonical(saved), canonical(expected));
    // Four blanks per level.
    QVERIFY(saved.contains("\n    <panel>\n        <isregister>true</isregister>\n"));
    QVERIFY(saved.contains("\n    <timer>\n        <id>1</id>\n"));

    ReadWriteConfig reloaded(path);
    QVERIFY(reloaded.getRegisterStates());
    // The two timers of the file come back, and the one with id 5 does not.
    QCOMPARE(reloaded.getControlTimerCount(), 2);
    QCOMPARE(reloaded.getMeetingCount(), 0);
    // A second save of an unchanged store writes the same bytes.
    QCOMPARE(reloaded.saveConfig(), 0);
    // Compares raw bytes: loading and saving must not add blanks or reorder anything, or the file
    // would change with every save.
    QCOMPARE(dir.readFile(kConfigName), saved);
}

void ReadWriteConfigTest::noSecretReachesTheLog()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::fullConfig()));
    const QString path = dir.filePath(kConfigName);
    // Capturing starts before the first store, so lines logged while loading are searched as well.
    LogCapture log;
    QStringList secrets = fixtures::fullConfigSecrets();
    {
        ReadWriteConfig store(path);
        // Each getter may log, so the flags and the season are read too and their lines searched
        // for the codes and the network key.
        for (const char *key : {"defpwd", "system", "wifipassword", "wifissid", "wifistates",
                                   "isregister", "isbound", "season"})
            readSetting(store, key);
        store.setPassword("864200");
        store.setWiFiPassword("Zq7-new-key");
        // XML 1.0 cannot hold the control characters U+0002 and U+0007, so these two calls take
        // the setters down their path for unusable values, where a log line could easily quote the
        // value. Only the part before the control character is searched for.
        store.setWiFiPassword(QString("Yv5\x02-bad-key"));
        // The literal is split because a hexadecimal escape takes in every hex digit that follows;
        // unsplit, the 11 would become part of the character.
        store.setPassword(QString("55\x07" "11"));
        secrets << "864200" << "Zq7-new-key" << "Yv5" << "55";
        QCOMPARE(store.saveConfig(), 0);
    }
    // Loads the saved file once more, so that log lines from reading the new codes are covered
    // too.
    ReadWriteConfig(path).getWiFiStates();
    // Without any captured line the loop below would pass without checking anything.
    QVERIFY(!log.lines().isEmpty());
    for (const QString &line : log.lines()) {
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

void ReadWriteConfigTest::registrationFlagsReadSafelyWhileTheGuiThreadWrites()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::fullConfig()));
    ReadWriteConfig store(dir.filePath(kConfigName));
    std::atomic<bool> done{false};
    // The file says bound, and nothing in this test writes that flag. A false reading therefore
    // means that the reader met the document in the middle of a change.
    std::atomic<int> wrongBound{0};
    std::atomic<int> reads{0};
    // The discovery thread reads both flags for every request.
    std::thread discovery([&] {
        while (!done.load()) {
            // The result is ignored because either value is right while the other thread toggles
            // the flag; the call is there to run against the writes.
            store.getRegisterStates();
            // Failures are only counted here and checked after the join, since a failing QCOMPARE
            // inside the lambda would merely leave the lambda.
            if (!store.getBindStates())
                ++wrongBound;
            ++reads;
        }
    });
    // Saves run at rounds 0, 50, 100 and 150, so reads also meet a document being written out. The
    // last round is 199: odd, so the flag ends false and the name is net-199.
    for (int i = 0; i < 200; ++i) {
        store.setRegisterStates(i % 2 == 0);
        store.setWiFiSsid(QString("net-%1").arg(i));
        if (i % 50 == 0)
            QCOMPARE(store.saveConfig(), 0);
    }
    // The writes may be over before the thread has properly started; waiting for 1000 reads makes
    // sure that it has really run.
    while (reads.load() < 1000)
        std::this_thread::yield();
    done = true;
    // The thread uses the store and the counters by reference, so it has to end before they go out
    // of scope. Destroying a thread that was not joined would also terminate the program.
    discovery.join();
    QCOMPARE(wrongBound.load(), 0);
    QVERIFY(!store.getRegisterStates());
    QCOMPARE(store.getWiFiSsid(), QString("net-199"));
}

// Relies on being the only test here that calls GetInstance: the instance lasts for the whole
// process, and the log line expected once belongs to the call that creates it.
void ReadWriteConfigTest::getInstanceLogsOnceAndKeepsTheFirstFile()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::fullConfig()));
    QVERIFY(dir.writeFile("other.xml", fixtures::emptyElementsConfig()));
    LogCapture log;
    ReadWriteConfig *store = ReadWriteConfig::GetInstance();
    QCOMPARE(log.count("==================ReadWriteConfig::GetInstance=================="), 1);
    QCOMPARE(store->getWiFiSsid(), QString("HomeNet"));
    // The second file has an empty network name. Still reading HomeNet afterwards shows that the
    // name passed to a later call is ignored.
    QCOMPARE(ReadWriteConfig::GetInstance("other.xml"), store);
    QCOMPARE(log.count("==================ReadWriteConfig::GetInstance=================="), 1);
    QCOMPARE(store->getWiFiSsid(), QString("HomeNet"));
    // This value starts at 1 and is kept in the instance, so a change made through one pointer is
    // seen through the next.
    QCOMPARE(store->getCommonParam(), 1);
    store->setCommonParam(4);
    QCOMPARE(ReadWriteConfig::GetInstance()->getCommonParam(), 4);
}

void ReadWriteConfigTest::setterOnMarkupLogsWhyNothingWasSet_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // what the getter reads before and after
    const QByteArray full = fixtures::fullConfig();
    // Comments do not count as text for the getter, which reads HomeNet here, yet their presence
    // is enough for the setter to refuse.
    QTest::newRow("comment first")
        << replaced(full, "<wifissid>HomeNet<", "<wifissid><!-- shop -->HomeNet<") << "wifissid"
        << "Office" << "HomeNet";
    // The getter joins the text of nested elements too: Home and Net give HomeNet.
    QTest::newRow("element first")
        << replaced(full, "<wifissid>HomeNet<", "<wifissid><b>Home</b>Net<") << "wifissid"
        << "Office" << "HomeNet";
    // Reads as empty but is not an empty element: the setter fills an element without content and
    // refuses this one.
    QTest::newRow("comment only")
        << replaced(full, "<wifissid>HomeNet<", "<wifissid><!-- none --><") << "wifissid"
        << "Office" << "";
    // The getter reads the text around the markup too: a value put in the
    // place of the first piece would read as something else.
    QTest::newRow("element inside the code")
        << replaced(full, "<defpwd>741852<", "<defpwd>12<x/>34<") << "defpwd" << "9999"
        << "1234";
    QTest::newRow("comment inside the name")
        << replaced(full, "<wifissid>HomeNet<", "<wifissid>Home<!-- x -->Net<") << "wifissid"
        << "Office" << "HomeNet";
    // The pieces tr and ue are joined before the comparison, so the flag reads true.
    QTest::newRow("element inside a flag")
        << replaced(full, "<wifistates>true<", "<wifistates>tr<b/>ue<") << "wifistates"
        << "false" << "true";
}

void ReadWriteConfigTest::setterOnMarkupLogsWhyNothingWasSet()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    {
        ReadWriteConfig store(path);
        QCOMPARE(readSetting(store, key), shown);
        // Capturing starts only after loading and the first read, so the comparison below sees the
        // setter's lines alone.
        LogCapture log;
        writeSetting(store, key, value);
        // Compares the whole list: exactly one line, which names the key and does not show the
        // value.
        QCOMPARE(log.lines(),
                 QStringList("Value for " + key + " not set: the settings file holds markup there"));
        QCOMPARE(readSetting(store, key), shown);
        QCOMPARE(store.saveConfig(), 0);
    }
    // The refused setter must leave the markup itself in place through the save, not only the text
    // that the getter shows.
    QCOMPARE(canonical(dir.readFile(kConfigName)), canonical(file));
    ReadWriteConfig reloaded(path);
    QCOMPARE(readSetting(reloaded, key), shown);
}

KELVARA_TEST_MAIN(ReadWriteConfigTest)
#include "tst_readwriteconfig.moc"
