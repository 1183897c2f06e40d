// The cloud settings file: every key read as written, the defaults of the
// optional keys, and a missing file, key or unsound value leaving the cloud
// off with a log line that names the key but never shows a value.

#include "logcapture.h"
#include "network/cloudsettings.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QFile>
#include <QtTest>

namespace {

// The tests write a cloud.conf into a temporary work directory, call CloudSettings::load() and
// compare the returned fields and the captured log with what the text should give. load() takes no
// path, so the directory and the file have to be in place before it runs, and a LogCapture has to
// exist by then to see its lines. Most texts are derived from this one sound file by dropping
// lines with withoutLine and sometimes appending a replacement. It has spaces around one equals
// sign, a comment line and a blank line on purpose, and no restport line.
const char kComplete[] = "# cloud connection of this panel\n"
                         "brokerhost = broker.cloud.test\n"
                         "brokerport=8883\n"
                         "username=panelus\n"
                         "password=Xy7#q=p;W!9z,A\n"
                         "\n"
                         "resthost=api.cloud.test\n"
                         "accountscope=AbCdE123456\n"
                         "cafile=/etc/kelvara/cloud-ca.pem\n"
                         "reachabilityhost=www.reach.test\n";

// Drops the lines whose key is exactly the given one and keeps the rest in order; a key that is
// absent drops nothing. The result ends with a newline, so a caller can append a replacement such
// as "brokerport=70000\n" as a line of its own.
QByteArray withoutLine(const QByteArray &text, const QByteArray &key)
{
    QByteArray out;
    for (const QByteArray &line : text.split('\n')) {
        // Two spellings are matched: "brokerport=8883" by the equals sign and "brokerhost =
        // broker.cloud.test" by the space. Asking for the character after the key also keeps a
        // longer key with the same beginning in the file.
        if (!line.trimmed().startsWith(key + '=') && !line.trimmed().startsWith(key + ' '))
            out += line + '\n';
    }
    return out;
}

} // namespace

class CloudSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void completeFileIsReadKeyByKey();
    void optionalKeysTakeTheirDefaults();
    void windowsLineEndsAreRead();
    void missingFileLeavesTheCloudOff();
    void missingOrUnsoundSettingLeavesTheCloudOff_data();
    void missingOrUnsoundSettingLeavesTheCloudOff();
    void fileOpenToOthersIsReportedAndStillRead();
};

void CloudSettingsTest::completeFileIsReadKeyByKey()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(QStringLiteral("cloud.conf"), kComplete));
    LogCapture log;
    const CloudSettings s = CloudSettings::load();
    QVERIFY(s.complete);
    QCOMPARE(s.brokerHost, QStringLiteral("broker.cloud.test"));
    QCOMPARE(s.brokerPort, quint16(8883));
    QCOMPARE(s.userName, QStringLiteral("panelus"));
    // Everything after the first "=" belongs to the value, "#" and "=" too.
    QCOMPARE(s.password, QStringLiteral("Xy7#q=p;W!9z,A"));
    QCOMPARE(s.restHost, QStringLiteral("api.cloud.test"));
    // The text has no restport line, so 443 is the default and not a value that was read.
    QCOMPARE(s.restPort, quint16(443));
    QCOMPARE(s.accountScope, QStringLiteral("AbCdE123456"));
    QCOMPARE(s.caFile, QStringLiteral("/etc/kelvara/cloud-ca.pem"));
    QCOMPARE(s.reachabilityHost, QStringLiteral("www.reach.test"));
}

void CloudSettingsTest::optionalKeysTakeTheirDefaults()
{
    TempWorkDir dir;
    QByteArray text = withoutLine(
        withoutLine(withoutLine(kComplete, "brokerport"), "cafile"), "reachabilityhost");
    QVERIFY(dir.writeFile(QStringLiteral("cloud.conf"), text));
    const CloudSettings s = CloudSettings::load();
    QVERIFY(s.complete);
    // The default differs from the 8883 in kComplete, so this fails if the line was not really
    // removed.
    QCOMPARE(s.brokerPort, quint16(1883));
    QCOMPARE(s.restPort, quint16(443));
    QVERIFY(s.caFile.isEmpty());
    // With no reachabilityhost line the broker's host name takes its place, whereas a missing
    // cafile just stays empty.
    QCOMPARE(s.reachabilityHost, QStringLiteral("broker.cloud.test"));
}

void CloudSettingsTest::windowsLineEndsAreRead()
{
    TempWorkDir dir;
    QByteArray text = kComplete;
    // Each line now ends in "\r\n". A carriage return left on a value would make the strings
    // compared below one character too long.
    text.replace("\n", "\r\n");
    QVERIFY(dir.writeFile(QStringLiteral("cloud.conf"), text));
    const CloudSettings s = CloudSettings::load();
    QVERIFY(s.complete);
    QCOMPARE(s.password, QStringLiteral("Xy7#q=p;W!9z,A"));
    QCOMPARE(s.reachabilityHost, QStringLiteral("www.reach.test"));
}

// Nothing is written into the new directory, so load() finds no cloud.conf and has to say so in
// the log.
void CloudSettingsTest::missingFileLeavesTheCloudOff()
{
    TempWorkDir dir;
    LogCapture log;
    const CloudSettings s = CloudSettings::load();
    QVERIFY(!s.complete);
    QVERIFY(log.contains(QStringLiteral(
        "Cloud settings: cannot read cloud.conf, the cloud connection stays off")));
}

void CloudSettingsTest::missingOrUnsoundSettingLeavesTheCloudOff_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("logLine");

    // These five keys have no default: dropping a single one must leave the settings incomplete
    // and name that key in the log.
    for (const char *key : {"brokerhost", "username", "password", "resthost", "accountscope"}) {
        QTest::addRow("no %s", key)
            << withoutLine(kComplete, key)
            << QStringLiteral("Cloud settings: cloud.conf lacks %1, the cloud connection stays off")
                   .arg(QLatin1String(key));
    }
    // A key that is present with nothing after the equals sign gives the same log line as a key
    // that is absent.
    QTest::newRow("empty password") << withoutLine(kComplete, "password") + "password=\n"
                                    << QStringLiteral("Cloud settings: cloud.conf lacks password, "
                                                      "the cloud connection stays off");
    // The value starts with digits, so a parser that stopped at the first other character would
    // wrongly take it as port 18.
    QTest::newRow("broker port not a number")
        << withoutLine(kComplete, "brokerport") + "brokerport=18a3\n"
        << QStringLiteral("Cloud settings: brokerport in cloud.conf is not a port number");
    // A port ends at 65535. Cut down to 16 bits, 70000 would pass as 4464, so the range has to be
    // checked on the full number.
    QTest::newRow("broker port out of range")
        << withoutLine(kComplete, "brokerport") + "brokerport=70000\n"
        << QStringLiteral("Cloud settings: brokerport in cloud.conf is not a port number");
    // Appending is enough here because kComplete has no restport line to remove. Zero fits the
    // 16-bit type but is still refused.
    QTest::newRow("rest port zero") << QByteArray(kComplete) + "restport=0\n"
                                    << QStringLiteral(
                                           "Cloud settings: restport in cloud.conf is not a port number");
    // The scope is a segment of the registration address: no "/", "?" or "..".
    QTest::newRow("scope with a slash")
        << withoutLine(kComplete, "accountscope") + "accountscope=../admin\n"
        << QStringLiteral("Cloud settings: accountscope in cloud.conf is not letters and digits");
    QTest::newRow("scope with a query")
        << withoutLine(kComplete, "accountscope") + "accountscope=Ab1?x=1\n"
        << QStringLiteral("Cloud settings: accountscope in cloud.conf is not letters and digits");
}

void CloudSettingsTest::missingOrUnsoundSettingLeavesTheCloudOff()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, logLine);
    TempWorkDir dir;
    QVERIFY(dir.writeFile(QStringLiteral("cloud.conf"), text));
    LogCapture log;
    const CloudSettings s = CloudSettings::load();
    QVERIFY(!s.complete);
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
    // The values are searched for in every row, also when another key is at fault. "../admin" is
    // the refused value of the slash row, so even a rejected setting may only be named, not
    // quoted.
    for (const char *secret : {"Xy7#q=p;W!9z,A", "panelus", "AbCdE123456", "broker.cloud.test",
                               "api.cloud.test", "../admin"})
        QVERIFY2(!log.containsText(QLatin1String(secret)), secret);
}

void CloudSettingsTest::fileOpenToOthersIsReportedAndStillRead()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile(QStringLiteral("cloud.conf"), kComplete));
    // These flags amount to mode 0644. They are set after writeFile and before load(), so that
    // load() meets a file that group and others can read.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("cloud.conf")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    LogCapture log;
    const CloudSettings s = CloudSettings::load();
    QVERIFY(s.complete);
    QVERIFY(log.contains(QStringLiteral(
        "Cloud settings: cloud.conf is open to other users, it should be owner-only (0600)")));
    QVERIFY(!log.containsText(QStringLiteral("Xy7#q=p;W!9z,A")));
}

// The class with Q_OBJECT is declared in this .cpp, so moc's output is included after it; without
// that its meta-object code would be missing at link time.
KELVARA_TEST_MAIN(CloudSettingsTest)
#include "tst_cloudsettings.moc"
