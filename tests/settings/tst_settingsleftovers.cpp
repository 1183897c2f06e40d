// A save killed on a filesystem that refuses O_TMPFILE leaves its named
// temporary file beside "config.xml", the codes and the network key in it.
// The next start removes such leftovers, and nothing else.

#include "configfixtures.h"
#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

namespace {

const char kConfigName[] = "config.xml";

int fileMode(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool writeFile(const QString &path, const QByteArray &content, int mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Runs the panel's save in a child whose filesystem refuses O_TMPFILE and
// that is killed at the save's fsync. Answers true when it died that way.
bool killedSave(const QString &path, const QString &code)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString preload = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", (preload.isEmpty() ? QString() : preload + ':') + KELVARA_NOTMPFILE);
    // The shim is loaded ahead of the sanitizer's runtime.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    env.insert("KELVARA_KILL_AT_FSYNC", "1");
    QProcess saver;
    saver.setProcessEnvironment(env);
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startBuiltProgram(saver, KELVARA_SETTINGS_SAVER, {path, code});
    return saver.waitForFinished(60000) && saver.exitStatus() == QProcess::CrashExit;
}

} // namespace

class SettingsLeftoversTest : public QObject
{
    Q_OBJECT
private slots:
    void killedSaveLeavesNoSecretAfterTheNextStart();
};

void SettingsLeftoversTest::killedSaveLeavesNoSecretAfterTheNextStart()
{
    TempWorkDir dir;
    const QByteArray original = fixtures::fullConfig();
    QVERIFY(dir.writeFile(kConfigName, original));
    const QString path = dir.filePath(kConfigName);

    QVERIFY(killedSave(path, "2468"));
    QCOMPARE(dir.readFile(kConfigName), original);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)
                                 .filter(QRegularExpression("^config\\.xml\\.[A-Za-z]{6}$"));
    QCOMPARE(left.size(), 1);
    const QString leftover = left.first();
    QCOMPARE(fileMode(dir.filePath(leftover)), 0600);
    const QByteArray secrets = dir.readFile(leftover);
    QVERIFY(secrets.contains("<defpwd>2468</defpwd>"));
    QVERIFY(secrets.contains("Kx9-wifi-key"));

    // Beside it: a save killed before it had its mode (empty), and files that
    // are no save's: a copy someone made, other names, a link.
    QVERIFY(writeFile(dir.filePath("config.xml.EmptyX"), QByteArray(), 0644));
    const QByteArray copy = "a copy of the settings";
    const QStringList kept = {"config.xml.backup", "config.xml.bak", "config.xml.AbC1eF",
                              "config.xml.AbCdEfG", "other.xml.AbCdEf", "config.xmlAbCdEf"};
    for (const QString &name : kept)
        QVERIFY(writeFile(dir.filePath(name), copy, name == "config.xml.backup" ? 0644 : 0600));
    QVERIFY(QFile::link(dir.filePath("other.xml.AbCdEf"), dir.filePath("config.xml.LinkEd")));

    LogCapture log;
    ReadWriteConfig store(path);
    QCOMPARE(store.getPassword(), QString("741852"));
    QStringList expected = kept;
    expected << kConfigName << "config.xml.LinkEd";
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             expected);
    for (const QString &name : kept)
        QCOMPARE(dir.readFile(name), copy);
    QStringList removals = log.linesStartingWith("Removed an unfinished save: ");
    removals.sort();
    QStringList expectedRemovals{"Removed an unfinished save: config.xml.EmptyX",
                                 "Removed an unfinished save: " + leftover};
    expectedRemovals.sort();
    QCOMPARE(removals, expectedRemovals);
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains("2468") && !line.contains("741852"), qPrintable(line));
}

KELVARA_TEST_MAIN(SettingsLeftoversTest)
#include "tst_settingsleftovers.moc"
