// The settings store over "config.xml": lookups, setters and their side
// effects, and writing the file back.

#include "configfixtures.h"
#include "core/readwriteconfig.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QDomDocument>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char kConfigName[] = "config.xml";

// Every setting read through its getter, as text, so one table row names
// one key.
QString readSetting(ReadWriteConfig &store, const QString &key)
{
    if (key == "langid")
        return QString::number(store.getLangID());
    if (key == "customlock")
        return QString::number(store.getCustomLock());
    if (key == "screensave")
        return QString::number(store.getScreenSave());
    if (key == "season")
        return store.getSeason();
    if (key == "defpwd")
        return store.getPassword();
    if (key == "system")
        return store.getSystem();
    if (key == "testpwd")
        return store.getTestPassword();
    if (key == "deviceid")
        return store.getDeviceID();
    if (key == "wifistates")
        return store.getWiFiStates() ? "true" : "false";
    if (key == "wifissid")
        return store.getWiFiSsid();
    if (key == "wifipassword")
        return store.getWiFiPassword();
    if (key == "isregister")
        return store.getRegisterStates() ? "true" : "false";
    if (key == "isbound")
        return store.getBindStates() ? "true" : "false";
    qFatal("no getter for %s", qPrintable(key));
    return QString();
}

void writeSetting(ReadWriteConfig &store, const QString &key, const QString &value)
{
    if (key == "langid")
        store.setLangID(value.toInt());
    else if (key == "customlock")
        store.setCustomLock(value.toInt());
    else if (key == "screensave")
        store.setScreenSave(value.toInt());
    else if (key == "season")
        store.setSeason(value);
    else if (key == "defpwd")
        store.setPassword(value);
    else if (key == "wifistates")
        store.setWiFiStates(value == "true");
    else if (key == "wifissid")
        store.setWiFiSsid(value);
    else if (key == "wifipassword")
        store.setWiFiPassword(value);
    else if (key == "isregister")
        store.setRegisterStates(value == "true");
    else
        qFatal("no setter for %s", qPrintable(key));
}

QByteArray replaced(QByteArray text, const char *before, const char *after)
{
    return text.replace(before, after);
}

QString canonical(const QByteArray &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("<not well-formed>");
    return doc.toString(1);
}

// A settings file whose "properties" hold elements nested `levels` deep
// below the root (the root itself counts as one level).
QByteArray nestedConfig(int levels)
{
    QByteArray deep;
    for (int i = 2; i < levels; ++i)
        deep += "<a>";
    deep += "<b/>";
    for (int i = 2; i < levels; ++i)
        deep += "</a>";
    return "<config><properties><defpwd>1234</defpwd></properties>" + deep
        + "<panel><isregister>false</isregister></panel></config>\n";
}

// A well-formed file of exactly `size` bytes: the full file with a comment
// that fills it up.
QByteArray configOfSize(int size)
{
    QByteArray file = fixtures::fullConfig();
    const int fill = size - file.size() - 8;
    file += "<!--" + QByteArray(fill, 'x') + "-->\n";
    return file;
}

// Entities that expand a small file: ten levels of ten references each.
QByteArray billionLaughs()
{
    QByteArray dtd = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += "&l" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE config [" + dtd
        + "]>\n<config><properties><defpwd>&l9;</defpwd></properties></config>\n";
}

// One entity just under the reader's limit for a single expansion, taken
// many times: each reference is small, all of them together are not.
QByteArray quadraticBlowup()
{
    QByteArray refs;
    for (int i = 0; i < 5000; ++i)
        refs += "&x;";
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE config [<!ENTITY x \"" + QByteArray(4000, 'x')
        + "\">]>\n<config><properties><defpwd>" + refs + "</defpwd></properties></config>\n";
}

int fileMode(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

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
    void saveKeepsTheDeclaredEncoding();
    void valuesSurviveSaveAndReload_data();
    void valuesSurviveSaveAndReload();
    void valuesTheFileCannotCarryAreRefused_data();
    void valuesTheFileCannotCarryAreRefused();
    void savedFileIsReadableByItsOwnerOnly();
    void saveThatFailsMidwayLeavesTheOldFile();
    void noSecretReachesTheLog();
    void registrationFlagsReadSafelyWhileTheGuiThreadWrites();
    void getInstanceLogsOnceAndKeepsTheFirstFile();
    void hostileFileIsRefusedAndKept_data();
    void hostileFileIsRefusedAndKept();
    void filesJustInsideTheLimitsLoad_data();
    void filesJustInsideTheLimitsLoad();
    void oddValuesAreCarriedOrRefusedInEveryEncoding_data();
    void oddValuesAreCarriedOrRefusedInEveryEncoding();
    void saveThatWouldReadBackChangedIsRefused_data();
    void saveThatWouldReadBackChangedIsRefused();
    void setterOnMarkupLogsWhyNothingWasSet_data();
    void setterOnMarkupLogsWhyNothingWasSet();
    void acceptedValueIsAlwaysSaved_data();
    void acceptedValueIsAlwaysSaved();
};

void ReadWriteConfigTest::lookupsFollowTheFileRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray full = fixtures::fullConfig();
    const QStringList keys = {"langid", "customlock", "screensave", "season", "defpwd",
                              "system", "deviceid", "wifistates", "wifissid", "wifipassword",
                              "isregister", "isbound"};
    const QStringList fullValues = {"1", "1", "1", "0x02", "741852", "963258", "0x21",
                                    "true", "HomeNet", "Kx9-wifi-key", "false", "true"};
    const QStringList emptyValues = {"0", "0", "0", "", "", "", "", "false", "", "",
                                     "false", "false"};
    for (int i = 0; i < keys.size(); ++i) {
        QTest::addRow("full file, %s", qPrintable(keys[i])) << full << keys[i] << fullValues[i];
        QTest::addRow("empty elements, %s", qPrintable(keys[i]))
            << fixtures::emptyElementsConfig() << keys[i] << emptyValues[i];
    }

    QTest::newRow("flag differing only in case reads false")
        << replaced(full, "<wifistates>true<", "<wifistates>True<") << "wifistates" << "false";
    QTest::newRow("flag with blanks around reads false")
        << replaced(full, "<isbound>true<", "<isbound> true <") << "isbound" << "false";
    QTest::newRow("number that is not decimal reads 0")
        << replaced(full, "<langid>1<", "<langid>0x1<") << "langid" << "0";
    QTest::newRow("number with letters reads 0")
        << replaced(full, "<customlock>1<", "<customlock>1a<") << "customlock" << "0";
    QTest::newRow("absent key reads 0")
        << replaced(full, "<langid>1</langid>", "") << "langid" << "0";
    QTest::newRow("absent section reads empty")
        << replaced(replaced(full, "<network>", "<netw>"), "</network>", "</netw>")
        << "wifissid" << "";

    const QByteArray twoSections = R"(<config>
  <properties><system>first</system></properties>
  <properties><langid>1</langid><system>second</system></properties>
</config>)";
    QTest::newRow("second section of a name is not read")
        << twoSections << "system" << "first";
    QTest::newRow("key only in the second section is absent")
        << twoSections << "langid" << "0";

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
    ReadWriteConfig store(dir.filePath(kConfigName));
    QCOMPARE(readSetting(store, key), expected);
}

void ReadWriteConfigTest::unreadableFileLogsAndIsNeverReplaced_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("missing") << false << QByteArray() << "Error opening file...%1";
    QTest::newRow("empty file") << true << QByteArray() << "Failed to load document...";
    QTest::newRow("not well-formed")
        << true << QByteArray("<config><properties><langid>1</langid></config>")
        << "Failed to load document...";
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
    LogCapture log;
    ReadWriteConfig store(path);
    const QString expectedLine = present ? logLine : logLine.arg(path);
    QVERIFY2(log.contains(expectedLine), qPrintable(log.lines().join('\n')));

    QCOMPARE(store.getLangID(), 0);
    QCOMPARE(store.getPassword(), QString());
    QVERIFY(!store.getRegisterStates());
    QCOMPARE(store.getControlTimerCount(), 0);
    store.setRegisterStates(true);
    store.setWiFiSsid("Net");
    QVERIFY(!store.getRegisterStates());
    QCOMPARE(store.getWiFiSsid(), QString());

    QCOMPARE(store.saveConfig(), -1);
    QCOMPARE(QFile::exists(path), present);
    if (present)
        QCOMPARE(dir.readFile(kConfigName), file);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), present ? 1 : 0);
}

void ReadWriteConfigTest::settersFollowTheKeyRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QByteArray full = fixtures::fullConfig();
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
    QTest::newRow("absent key stays absent")
        << replaced(full, "<langid>1</langid>", "") << "langid" << "1" << "0";
    QTest::newRow("absent section stays absent")
        << replaced(replaced(full, "<panel>", "<pane>"), "</panel>", "</pane>") << "isregister"
        << "true" << "false";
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
        ReadWriteConfig store(path);
        writeSetting(store, key, value);
        QCOMPARE(readSetting(store, key), expected);
        // Setters change the document only.
        QCOMPARE(dir.readFile(kConfigName), file);
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig reloaded(path);
    QCOMPARE(readSetting(reloaded, key), expected);
    if (QTest::currentDataTag() == QLatin1String("only the first section of a name changes"))
        QVERIFY(dir.readFile(kConfigName).contains("<wifissid>b</wifissid>"));
}

void ReadWriteConfigTest::emptyElementTakesItsValueAndKeepsIt()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::emptyElementsConfig()));
    const QString path = dir.filePath(kConfigName);
    {
        ReadWriteConfig store(path);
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
    setSenceSeason(1);
}

void ReadWriteConfigTest::screenSaveCacheFollowsTheSetter()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::emptyElementsConfig()));
    ReadWriteConfig store(dir.filePath(kConfigName));
    QCOMPARE(store.getLocalScreenSave(), 0);
    store.setScreenSave(1);
    QCOMPARE(store.getLocalScreenSave(), 1);
    QCOMPARE(store.getScreenSave(), 1);
    store.setScreenSave(2);
    QCOMPARE(store.getLocalScreenSave(), 1);

    // Without a screensave key the cache still takes the value.
    QVERIFY(dir.writeFile("other.xml", replaced(fixtures::fullConfig(),
                                                "<screensave>1</screensave>", "")));
    ReadWriteConfig other(dir.filePath("other.xml"));
    QCOMPARE(other.getLocalScreenSave(), 0);
    other.setScreenSave(1);
    QCOMPARE(other.getLocalScreenSave(), 1);
    QCOMPARE(other.getScreenSave(), 0);
}

void ReadWriteConfigTest::seasonAndAddressReachTheDeviceLayer_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("season 0x02") << "season" << "0x02" << 2;
    QTest::newRow("season 0x01") << "season" << "0x01" << 1;
    QTest::newRow("empty season leaves it") << "season" << "" << 9;
    QTest::newRow("season 0x00 refused") << "season" << "0x00" << 9;
    QTest::newRow("season not hex leaves it") << "season" << "summer" << 9;
    QTest::newRow("address 0x21") << "deviceid" << "0x21" << 0x21;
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
    file.replace("<season>0x02</season>", "<season>" + text.toUtf8() + "</season>");
    file.replace("<deviceid>0x21</deviceid>", "<deviceid>" + text.toUtf8() + "</deviceid>");
    QVERIFY(dir.writeFile(kConfigName, file));
    ReadWriteConfig store(dir.filePath(kConfigName));
    setSenceSeason(9);
    setPannelDeviceID(9);
    const bool season = key == "season";
    QCOMPARE(season ? store.getSeason() : store.getDeviceID(), text);
    QCOMPARE(int(season ? getSenceSeason() : getPannelDeviceID()), expected);
    // The other value is not touched by this getter.
    QCOMPARE(int(season ? getPannelDeviceID() : getSenceSeason()), 9);

    if (season) {
        // What the controller hands over before it stores a season.
        setSenceSeason(9);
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
    const QByteArray expected =
        replaced(original, "<isregister>false</isregister>", "<isregister>true</isregister>");
    QCOMPARE(canonical(saved), canonical(expected));
    // Four blanks per level.
    QVERIFY(saved.contains("\n    <panel>\n        <isregister>true</isregister>\n"));
    QVERIFY(saved.contains("\n    <timer>\n        <id>1</id>\n"));

    ReadWriteConfig reloaded(path);
    QVERIFY(reloaded.getRegisterStates());
    QCOMPARE(reloaded.getControlTimerCount(), 2);
    QCOMPARE(reloaded.getMeetingCount(), 0);
    // A second save of an unchanged store writes the same bytes.
    QCOMPARE(reloaded.saveConfig(), 0);
    QCOMPARE(dir.readFile(kConfigName), saved);
}

void ReadWriteConfigTest::saveKeepsTheDeclaredEncoding()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::gbkConfig()));
    const QString path = dir.filePath(kConfigName);
    const QString ssid = QString::fromUtf8("新的网络");
    {
        ReadWriteConfig store(path);
        store.setWiFiSsid(ssid);
        QCOMPARE(store.saveConfig(), 0);
    }
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QByteArray saved = dir.readFile(kConfigName);
    QVERIFY(saved.contains("encoding='GBK'") || saved.contains("encoding=\"GBK\""));
    QVERIFY(saved.contains(gbk->fromUnicode(ssid)));
    QVERIFY(saved.contains(gbk->fromUnicode(QString::fromUtf8("系统"))));
    QVERIFY(!saved.contains(ssid.toUtf8()));
    QVERIFY(!saved.contains(QString::fromUtf8("系统").toUtf8()));

    ReadWriteConfig reloaded(path);
    QCOMPARE(reloaded.getWiFiSsid(), ssid);
    QCOMPARE(reloaded.getSystem(), QString::fromUtf8("系统"));
    QCOMPARE(reloaded.getWiFiPassword(), QString::fromUtf8("无线密钥"));
}

void ReadWriteConfigTest::valuesSurviveSaveAndReload_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    const QByteArray utf8 = fixtures::fullConfig();
    const QByteArray gbk = fixtures::gbkConfig();
    QTest::newRow("double and single quotes") << utf8 << "say \"hi\" it's";
    QTest::newRow("less-than and markup") << utf8 << "<wifipassword>x</wifipassword>";
    QTest::newRow("ampersand and entity text") << utf8 << "a&b &amp; &#65;";
    QTest::newRow("CDATA end") << utf8 << "a]]>b]]>";
    QTest::newRow("greater-than") << utf8 << "a>b";
    QTest::newRow("Chinese") << utf8 << QString::fromUtf8("办公室网络");
    QTest::newRow("emoji") << utf8 << QString::fromUtf8("key😀🔑");
    QTest::newRow("leading and trailing blanks") << utf8 << "  pass phrase  ";
    QTest::newRow("all blanks") << utf8 << "        ";
    QTest::newRow("one blank") << utf8 << " ";
    QTest::newRow("tabs and line feeds") << utf8 << "\ta\nb\t";
    QTest::newRow("blanks, tab and line feed only") << utf8 << " \t\n ";
    QTest::newRow("carriage return") << utf8 << "a\rb";
    QTest::newRow("blanks with a carriage return") << utf8 << " \r\n ";
    QTest::newRow("empty") << utf8 << "";
    QTest::newRow("GBK, Chinese") << gbk << QString::fromUtf8("新密钥");
    QTest::newRow("GBK, CDATA end and quotes") << gbk << "x]]>\"'<&";
    QTest::newRow("GBK, letter outside GBK") << gbk << QString::fromUtf8("Ŵales");
    QTest::newRow("GBK, all blanks") << gbk << "   ";
}

void ReadWriteConfigTest::valuesSurviveSaveAndReload()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    {
        ReadWriteConfig store(path);
        store.setWiFiPassword(value);
        store.setPassword(value);
        QCOMPARE(store.getWiFiPassword(), value);
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig reloaded(path);
    QCOMPARE(reloaded.getWiFiPassword(), value);
    QCOMPARE(reloaded.getPassword(), value);
    // The neighbours are untouched.
    QVERIFY(!reloaded.getWiFiSsid().isEmpty());
    // And a value set after a reload replaces it in place.
    reloaded.setWiFiPassword("plain");
    QCOMPARE(reloaded.saveConfig(), 0);
    QCOMPARE(ReadWriteConfig(path).getWiFiPassword(), QString("plain"));
}

void ReadWriteConfigTest::valuesTheFileCannotCarryAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray utf8 = fixtures::fullConfig();
    QTest::newRow("start of heading") << utf8 << "wifipassword" << QString("ab\x01" "cd");
    QTest::newRow("escape") << utf8 << "wifissid" << QString("\x1b[31mred");
    QTest::newRow("NUL") << utf8 << "defpwd" << QString(QChar(0)) + "1234";
    QTest::newRow("unit separator") << utf8 << "season" << QString("0x0\x1f");
    QTest::newRow("lone high surrogate") << utf8 << "wifipassword"
                                         << QString("a") + QChar(0xD83D) + "b";
    QTest::newRow("lone low surrogate") << utf8 << "wifissid" << QString(QChar(0xDE00));
    QTest::newRow("noncharacter U+FFFF") << utf8 << "defpwd" << QString(QChar(0xFFFF));
    QTest::newRow("emoji in a GBK file") << fixtures::gbkConfig() << "wifipassword"
                                         << QString::fromUtf8("钥匙🔑");
}

void ReadWriteConfigTest::valuesTheFileCannotCarryAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    LogCapture log;
    {
        ReadWriteConfig store(path);
        const QString before = readSetting(store, key);
        log.clear();
        writeSetting(store, key, value);
        QCOMPARE(readSetting(store, key), before);
        QCOMPARE(log.lines(),
                 QStringList("Value for " + key
                             + " refused: the settings file cannot hold its characters"));
        QCOMPARE(store.saveConfig(), 0);
    }
    // The file still loads, with the setting as it was.
    ReadWriteConfig reloaded(path);
    QVERIFY(!log.contains("Failed to load document..."));
    QCOMPARE(canonical(dir.readFile(kConfigName)), canonical(file));
}

void ReadWriteConfigTest::savedFileIsReadableByItsOwnerOnly()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::fullConfig()));
    const QString path = dir.filePath(kConfigName);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0664) == 0);
    QCOMPARE(fileMode(path), 0664);
    ReadWriteConfig store(path);
    store.setWiFiPassword("fresh-key");
    QCOMPARE(store.saveConfig(), 0);
    QCOMPARE(fileMode(path), 0600);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList(kConfigName));

    // A file that lost its mode gets it back at the next save.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    QCOMPARE(store.saveConfig(), 0);
    QCOMPARE(fileMode(path), 0600);
}

void ReadWriteConfigTest::saveThatFailsMidwayLeavesTheOldFile()
{
    TempWorkDir dir;
    const QByteArray original = fixtures::fullConfig();
    QVERIFY(dir.writeFile(kConfigName, original));
    const QString path = dir.filePath(kConfigName);

    // Root ignores file permissions, so the failure is a file-size limit in a
    // child process: the write stops with EFBIG after the first 200 bytes.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        ReadWriteConfig store(path);
        store.setRegisterStates(true);
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        _exit(store.saveConfig() == -1 ? 42 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 42); // the failure was reported, not hidden

    QCOMPARE(dir.readFile(kConfigName), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(kConfigName));

    // The same save without the limit goes through.
    ReadWriteConfig store(path);
    store.setRegisterStates(true);
    QCOMPARE(store.saveConfig(), 0);
    QVERIFY(ReadWriteConfig(path).getRegisterStates());
}

void ReadWriteConfigTest::noSecretReachesTheLog()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::fullConfig()));
    const QString path = dir.filePath(kConfigName);
    LogCapture log;
    QStringList secrets = fixtures::fullConfigSecrets();
    {
        ReadWriteConfig store(path);
        for (const char *key : {"defpwd", "system", "wifipassword", "wifissid", "wifistates",
                                   "isregister", "isbound", "season"})
            readSetting(store, key);
        store.setPassword("864200");
        store.setWiFiPassword("Zq7-new-key");
        store.setWiFiPassword(QString("Yv5\x02-bad-key"));
        store.setPassword(QString("55\x07" "11"));
        secrets << "864200" << "Zq7-new-key" << "Yv5" << "55";
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig(path).getWiFiStates();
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
    std::atomic<int> wrongBound{0};
    std::atomic<int> reads{0};
    // The discovery thread reads both flags for every request.
    std::thread discovery([&] {
        while (!done.load()) {
            store.getRegisterStates();
            if (!store.getBindStates())
                ++wrongBound;
            ++reads;
        }
    });
    for (int i = 0; i < 200; ++i) {
        store.setRegisterStates(i % 2 == 0);
        store.setWiFiSsid(QString("net-%1").arg(i));
        if (i % 50 == 0)
            QCOMPARE(store.saveConfig(), 0);
    }
    while (reads.load() < 1000)
        std::this_thread::yield();
    done = true;
    discovery.join();
    QCOMPARE(wrongBound.load(), 0);
    QVERIFY(!store.getRegisterStates());
    QCOMPARE(store.getWiFiSsid(), QString("net-199"));
}

void ReadWriteConfigTest::getInstanceLogsOnceAndKeepsTheFirstFile()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, fixtures::fullConfig()));
    QVERIFY(dir.writeFile("other.xml", fixtures::emptyElementsConfig()));
    LogCapture log;
    ReadWriteConfig *store = ReadWriteConfig::GetInstance();
    QCOMPARE(log.count("==================ReadWriteConfig::GetInstance=================="), 1);
    QCOMPARE(store->getWiFiSsid(), QString("HomeNet"));
    QCOMPARE(ReadWriteConfig::GetInstance("other.xml"), store);
    QCOMPARE(log.count("==================ReadWriteConfig::GetInstance=================="), 1);
    QCOMPARE(store->getWiFiSsid(), QString("HomeNet"));
    QCOMPARE(store->getCommonParam(), 1);
    store->setCommonParam(4);
    QCOMPARE(ReadWriteConfig::GetInstance()->getCommonParam(), 4);
}

void ReadWriteConfigTest::hostileFileIsRefusedAndKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("25,000 nested levels") << nestedConfig(25000)
                                          << "it is nested deeper than 32 levels";
    QTest::newRow("6,000 nested levels") << nestedConfig(6000)
                                         << "it is nested deeper than 32 levels";
    QTest::newRow("2,000 nested levels") << nestedConfig(2000)
                                         << "it is nested deeper than 32 levels";
    QTest::newRow("33 levels") << nestedConfig(33) << "it is nested deeper than 32 levels";
    QTest::newRow("one byte over 1 MiB") << configOfSize(1024 * 1024 + 1)
                                         << "it is larger than 1048576 bytes";
    QTest::newRow("entities within entities") << billionLaughs() << "it declares entities";
    QTest::newRow("one entity taken 5,000 times") << quadraticBlowup() << "it declares entities";
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE config [<!ENTITY k SYSTEM "
                      "\"file:///etc/hostname\">]>\n<config><network><wifipassword>&k;"
                      "</wifipassword></network></config>\n")
        << "it declares entities";
    QTest::newRow("parameter entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE config [<!ENTITY % p \"x\">]>\n"
                      "<config><properties><langid>1</langid></properties></config>\n")
        << "it declares entities";
    QTest::newRow("unknown declared encoding")
        << replaced(fixtures::fullConfig(), "encoding=\"UTF-8\"", "encoding=\"klingon-8\"")
        << "Encoding klingon-8 is unsupported";
    QTest::newRow("declared UTF-8, GBK bytes")
        << replaced(fixtures::gbkConfig(), "encoding=\"GBK\"", "encoding=\"UTF-8\"")
        << "Encountered incorrectly encoded content.";
    QTest::newRow("no declaration, a Latin-1 byte")
        << QByteArray("<config><network><wifissid>caf\xe9</wifissid></network></config>\n")
        << "Encountered incorrectly encoded content.";
    QTest::newRow("declared GBK, bytes outside GBK")
        << replaced(fixtures::gbkConfig(), "<langid>0<", "<langid>\x81\x20<")
        << "it holds bytes that are no GBK";
}

void ReadWriteConfigTest::hostileFileIsRefusedAndKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);

    // First in a child process, so that a crash is a failure, not the end of
    // the test run.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ReadWriteConfig store(path);
        store.setRegisterStates(true);
        _exit(store.saveConfig() == -1 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "loading the file crashed");
    QCOMPARE(WEXITSTATUS(status), 0);

    LogCapture log;
    ReadWriteConfig store(path);
    QCOMPARE(log.lines(), (QStringList{"Settings file refused: " + reason,
                                       "Failed to load document..."}));
    QCOMPARE(store.getPassword(), QString());
    QCOMPARE(store.saveConfig(), -1);
    QCOMPARE(dir.readFile(kConfigName), file);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(kConfigName));
}

void ReadWriteConfigTest::filesJustInsideTheLimitsLoad_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("saveRefusal"); // empty: the save goes through
    QTest::newRow("32 levels") << nestedConfig(32) << "1234" << "";
    QTest::newRow("document type without entities")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE config>\n<config><properties>"
                      "<defpwd>55</defpwd></properties></config>\n")
        << "55" << "";
    QTest::newRow("1 MiB less the growth of a save") << configOfSize(1024 * 1024 - 200)
                                                      << "741852" << "";
    // Saved with four blanks an indent, the file outgrows what a start loads.
    QTest::newRow("exactly 1 MiB") << configOfSize(1024 * 1024) << "741852"
        << "Settings not saved: the next start would refuse the file: it is larger than "
           "1048576 bytes";
}

void ReadWriteConfigTest::filesJustInsideTheLimitsLoad()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, password);
    QFETCH(QString, saveRefusal);
    QVERIFY(file.size() <= 1024 * 1024);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    {
        LogCapture log;
        ReadWriteConfig store(path);
        QVERIFY(!log.contains("Failed to load document..."));
        QCOMPARE(store.getPassword(), password);
        store.setPassword("9090");
        log.clear();
        QCOMPARE(store.saveConfig(), saveRefusal.isEmpty() ? 0 : -1);
        QCOMPARE(log.lines(), saveRefusal.isEmpty() ? QStringList() : QStringList(saveRefusal));
    }
    QCOMPARE(ReadWriteConfig(path).getPassword(), saveRefusal.isEmpty() ? "9090" : password);
}

void ReadWriteConfigTest::oddValuesAreCarriedOrRefusedInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("carried");

    // Blank values go into a CDATA section, which can't hold a character
    // reference: each blank must be in the encoding. A character beyond the
    // Basic Multilingual Plane must be in it too.
    struct Value
    {
        const char *name;
        QString text;
        QByteArray refusedIn; // encodings that can't carry it; "all" for every one
    };
    const QList<Value> values = {
        {"emoji", QString::fromUtf8("key🔑"), "GBK GB18030 Big5 ISO-8859-1"},
        {"Chinese", QString::fromUtf8("办公室网络"), ""},
        {"letter with circumflex", QString::fromUtf8("Ŵales"), ""},
        {"no-break spaces only", QString(2, QChar(0x00A0)), "GBK Big5"},
        {"ideographic space only", QString(QChar(0x3000)), "ISO-8859-1"},
        {"line separator only", QString(QChar(0x2028)), "GBK Big5 ISO-8859-1"},
        {"next line only", QString(QChar(0x0085)), "GBK Big5"},
        {"Ogham space mark only", QString(QChar(0x1680)), "GBK Big5 ISO-8859-1"},
        {"mixed Unicode blanks", QString::fromUtf8(" \t\u00a0\u3000 "), "GBK Big5 ISO-8859-1"},
        {"blanks around a word", QString::fromUtf8("\u3000key\u00a0\u2028"), ""},
        {"CDATA end and markup", QStringLiteral("]]><a>&amp;"), ""},
        {"U+FFFE", QString(QChar(0xFFFE)), "all"},
        {"lone surrogate", QString(QChar(0xD83D)) + "x", "all"},
    };
    const char *encodings[] = {"", "UTF-8", "UTF-16", "GBK", "GB18030", "Big5", "ISO-8859-1"};
    for (const char *encoding : encodings) {
        for (const Value &v : values) {
            const bool refused = v.refusedIn == "all"
                || (*encoding != 0 && v.refusedIn.split(' ').contains(encoding));
            QTest::addRow("%s, %s", *encoding ? encoding : "no declaration", v.name)
                << fixtures::declaredConfig(encoding) << v.text << !refused;
        }
    }
}

void ReadWriteConfigTest::oddValuesAreCarriedOrRefusedInEveryEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(bool, carried);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    const QString before = QString::fromUtf8("无线密钥");
    LogCapture log;
    {
        ReadWriteConfig store(path);
        QCOMPARE(store.getWiFiPassword(), before);
        log.clear();
        store.setWiFiPassword(value);
        QCOMPARE(store.getWiFiPassword(), carried ? value : before);
        QCOMPARE(log.lines(), carried ? QStringList()
                                      : QStringList("Value for wifipassword refused: the settings "
                                                    "file cannot hold its characters"));
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig reloaded(path);
    QVERIFY(!log.contains("Failed to load document..."));
    QCOMPARE(reloaded.getWiFiPassword(), carried ? value : before);
    QCOMPARE(reloaded.getWiFiSsid(), QString::fromUtf8("家里的网络"));
}

void ReadWriteConfigTest::saveThatWouldReadBackChangedIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("logLine");
    // GB18030 holds the emoji itself, but the writer puts out "?" and a
    // character reference for half of it.
    const QString emojiKey = QString::fromUtf8("k🔑");
    QTest::newRow("emoji in a GB18030 file")
        << fixtures::declaredConfig("GB18030", emojiKey) << emojiKey
        << "Settings not saved: the next start would refuse the file: Invalid character "
           "reference.";
    // The writer puts a processing instruction on a line of its own, and
    // the line feed after it would become part of the value.
    QTest::newRow("processing instruction before a value")
        << replaced(fixtures::fullConfig(), "<wifipassword>Kx9-wifi-key<",
                    "<wifipassword><?x y?>Kx9-wifi-key<")
        << "Kx9-wifi-key" << "Settings not saved: the file would not read back as written";
}

void ReadWriteConfigTest::saveThatWouldReadBackChangedIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, logLine);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    LogCapture log;
    {
        ReadWriteConfig store(path);
        QCOMPARE(store.getWiFiPassword(), key);
        store.setRegisterStates(true);
        log.clear();
        QCOMPARE(store.saveConfig(), -1);
        QCOMPARE(log.lines(), QStringList(logLine));
    }
    QCOMPARE(dir.readFile(kConfigName), file);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(kConfigName));
    ReadWriteConfig reloaded(path);
    QCOMPARE(reloaded.getWiFiPassword(), key);
    QVERIFY(!reloaded.getRegisterStates());
}

void ReadWriteConfigTest::setterOnMarkupLogsWhyNothingWasSet_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // what the getter reads before and after
    const QByteArray full = fixtures::fullConfig();
    QTest::newRow("comment first")
        << replaced(full, "<wifissid>HomeNet<", "<wifissid><!-- shop -->HomeNet<") << "wifissid"
        << "Office" << "HomeNet";
    QTest::newRow("element first")
        << replaced(full, "<wifissid>HomeNet<", "<wifissid><b>Home</b>Net<") << "wifissid"
        << "Office" << "HomeNet";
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
        LogCapture log;
        writeSetting(store, key, value);
        QCOMPARE(log.lines(),
                 QStringList("Value for " + key + " not set: the settings file holds markup there"));
        QCOMPARE(readSetting(store, key), shown);
        QCOMPARE(store.saveConfig(), 0);
    }
    QCOMPARE(canonical(dir.readFile(kConfigName)), canonical(file));
    ReadWriteConfig reloaded(path);
    QCOMPARE(readSetting(reloaded, key), shown);
}

void ReadWriteConfigTest::acceptedValueIsAlwaysSaved_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("carried");
    // A first line that only looks like a declaration: the reader still
    // takes its encoding, the writer does not.
    const QByteArray lookalike = replaced(fixtures::fullConfig(),
        R"(<?xml version="1.0" encoding="UTF-8"?>)", R"(<?xmlx encoding="ISO-8859-1"?>)");
    QTest::newRow("look-alike declaration, e acute") << lookalike << "wifissid"
                                                     << QString::fromUtf8("é") << false;
    QTest::newRow("look-alike declaration, Chinese code") << lookalike << "defpwd"
                                                          << QString::fromUtf8("家") << false;
    QTest::newRow("look-alike declaration, ASCII") << lookalike << "wifissid" << "Cafe" << true;
    QTest::newRow("look-alike declaration, flag") << lookalike << "isregister" << "true" << true;
    QTest::newRow("Latin-1 declaration, e acute")
        << fixtures::declaredConfig("ISO-8859-1") << "wifissid" << QString::fromUtf8("é") << true;
}

void ReadWriteConfigTest::acceptedValueIsAlwaysSaved()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, carried);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(kConfigName, file));
    const QString path = dir.filePath(kConfigName);
    LogCapture log;
    QString before;
    {
        ReadWriteConfig store(path);
        before = readSetting(store, key);
        log.clear();
        writeSetting(store, key, value);
        QCOMPARE(readSetting(store, key), carried ? value : before);
        QCOMPARE(log.lines(), carried ? QStringList()
                                      : QStringList("Value for " + key + " refused: the settings "
                                                    "file cannot hold its characters"));
        // The value refused or not, the other settings still reach the file.
        store.setRegisterStates(true);
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig reloaded(path);
    QCOMPARE(readSetting(reloaded, key), carried ? value : before);
    QVERIFY(reloaded.getRegisterStates());
}

KELVARA_TEST_MAIN(ReadWriteConfigTest)
#include "tst_readwriteconfig.moc"
