// "config.xml" as a file, reached the way the panel reaches it, through the
// settings store: hostile files refused before they are parsed and left as
// they are, values written in every encoding so that they read back or
// refused, saves that would read back changed never written, and the
// owner-only write that leaves the old file whole when it fails.

#include "configfixtures.h"
#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kConfigName[] = "config.xml";

using fixtures::canonical;
using fixtures::readSetting;
using fixtures::replaced;
using fixtures::writeSetting;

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

class SettingsFileTest : public QObject
{
    Q_OBJECT
private slots:
    void saveKeepsTheDeclaredEncoding();
    void valuesSurviveSaveAndReload_data();
    void valuesSurviveSaveAndReload();
    void valuesTheFileCannotCarryAreRefused_data();
    void valuesTheFileCannotCarryAreRefused();
    void savedFileIsReadableByItsOwnerOnly();
    void saveThroughALinkWritesTheFileItPointsAt();
    void saveThatFailsMidwayLeavesTheOldFile();
    void hostileFileIsRefusedAndKept_data();
    void hostileFileIsRefusedAndKept();
    void filesJustInsideTheLimitsLoad_data();
    void filesJustInsideTheLimitsLoad();
    void oddValuesAreCarriedOrRefusedInEveryEncoding_data();
    void oddValuesAreCarriedOrRefusedInEveryEncoding();
    void saveThatWouldReadBackChangedIsRefused_data();
    void saveThatWouldReadBackChangedIsRefused();
    void acceptedValueIsAlwaysSaved_data();
    void acceptedValueIsAlwaysSaved();
};

void SettingsFileTest::saveKeepsTheDeclaredEncoding()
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

void SettingsFileTest::valuesSurviveSaveAndReload_data()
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

void SettingsFileTest::valuesSurviveSaveAndReload()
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

void SettingsFileTest::valuesTheFileCannotCarryAreRefused_data()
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

void SettingsFileTest::valuesTheFileCannotCarryAreRefused()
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

void SettingsFileTest::savedFileIsReadableByItsOwnerOnly()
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

void SettingsFileTest::saveThroughALinkWritesTheFileItPointsAt()
{
    TempWorkDir dir;
    QVERIFY(QDir(dir.path()).mkdir("data"));
    QVERIFY(dir.writeFile("data/settings.xml", fixtures::fullConfig()));
    QVERIFY(QFile::link(dir.filePath("data/settings.xml"), dir.filePath(kConfigName)));
    ReadWriteConfig store(dir.filePath(kConfigName));
    store.setRegisterStates(true);
    QCOMPARE(store.saveConfig(), 0);
    QVERIFY(QFileInfo(dir.filePath(kConfigName)).isSymLink());
    QVERIFY(ReadWriteConfig(dir.filePath("data/settings.xml")).getRegisterStates());
    QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden),
             QStringList("settings.xml"));
}

void SettingsFileTest::saveThatFailsMidwayLeavesTheOldFile()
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

void SettingsFileTest::hostileFileIsRefusedAndKept_data()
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

void SettingsFileTest::hostileFileIsRefusedAndKept()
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

void SettingsFileTest::filesJustInsideTheLimitsLoad_data()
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

void SettingsFileTest::filesJustInsideTheLimitsLoad()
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

void SettingsFileTest::oddValuesAreCarriedOrRefusedInEveryEncoding_data()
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

void SettingsFileTest::oddValuesAreCarriedOrRefusedInEveryEncoding()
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

void SettingsFileTest::saveThatWouldReadBackChangedIsRefused_data()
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

void SettingsFileTest::saveThatWouldReadBackChangedIsRefused()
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

void SettingsFileTest::acceptedValueIsAlwaysSaved_data()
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

void SettingsFileTest::acceptedValueIsAlwaysSaved()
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

KELVARA_TEST_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
