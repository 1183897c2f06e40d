// A save killed on a filesystem that refuses O_TMPFILE: the settings file is
// always either the old one or the new one, whole. What the save left beside
// it, the codes and the network key in it, goes at the next start; copies a
// person made of the file, whatever their names and permissions, stay.

#include "configfixtures.h"
#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QProcess>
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

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs the panel's save in a child whose filesystem refuses O_TMPFILE and
// that is killed at the save's fsync number `killAt`. Answers true when it
// died that way.
bool killedSave(const QString &path, const QString &code, int killAt)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString preload = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", (preload.isEmpty() ? QString() : preload + ':') + KELVARA_NOTMPFILE);
    // The shim is loaded ahead of the sanitizer's runtime.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    env.insert("KELVARA_KILL_AT_FSYNC", QString::number(killAt));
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
    void killedSaveLeavesAWholeFileAndNoSecret_data();
    void killedSaveLeavesAWholeFileAndNoSecret();
};

void SettingsLeftoversTest::killedSaveLeavesAWholeFileAndNoSecret_data()
{
    QTest::addColumn<int>("killAt");
    QTest::addColumn<QString>("codeAfter");
    QTest::addColumn<bool>("leftover");
    // The first sync is the new file's, before it replaces the old one; the
    // second is the folder's, once it has.
    QTest::newRow("cut at the file's sync") << 1 << "1234" << true;
    QTest::newRow("cut at the folder's sync") << 2 << "2468" << false;
}

void SettingsLeftoversTest::killedSaveLeavesAWholeFileAndNoSecret()
{
    QFETCH(int, killAt);
    QFETCH(QString, codeAfter);
    QFETCH(bool, leftover);
    TempWorkDir dir;
    const QByteArray original = fixtures::replaced(fixtures::fullConfig(), "741852", "1234");
    QVERIFY(dir.writeFile(kConfigName, original));
    const QString path = dir.filePath(kConfigName);
    // Copies a person made: "cp" keeps the owner-only mode of the file. An
    // earlier version of the panel named its unfinished saves like the
    // third, but no name can tell such a file from a copy.
    const QList<QPair<QString, int>> copies = {
        {"config.xml.backup", 0600}, {"config.xml.before", 0600}, {"config.xml.AbCdEf", 0600},
        {"config.xml.bak", 0644},    {"config.xml~", 0600},       {".config.xml.swp", 0600}};
    for (const auto &copy : copies)
        QVERIFY(writeFile(dir.filePath(copy.first), original, copy.second));
    QVERIFY(writeFile(dir.filePath("config.xml.EmptyX"), QByteArray(), 0600));
    const QStringList before = filesIn(dir.path());

    QVERIFY(killedSave(path, "2468", killAt));
    const QByteArray after = dir.readFile(kConfigName);
    QVERIFY(after == original || after.contains("<defpwd>2468</defpwd>"));
    QStringList left = filesIn(dir.path());
    for (const QString &name : before)
        left.removeOne(name);
    QCOMPARE(left.size(), leftover ? 1 : 0);
    if (leftover) {
        QCOMPARE(fileMode(dir.filePath(left.first())), 0600);
        QVERIFY(dir.readFile(left.first()).contains("<defpwd>2468</defpwd>"));
    }

    LogCapture log;
    ReadWriteConfig store(path);
    QCOMPARE(store.getPassword(), codeAfter);
    QCOMPARE(filesIn(dir.path()), before);
    for (const auto &copy : copies) {
        QCOMPARE(dir.readFile(copy.first), original);
        QCOMPARE(fileMode(dir.filePath(copy.first)), copy.second);
    }
    QCOMPARE(log.linesStartingWith("Removed an unfinished save: "),
             leftover ? QStringList("Removed an unfinished save: " + left.first()) : QStringList());
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains("2468") && !line.contains("1234"), qPrintable(line));
}

KELVARA_TEST_MAIN(SettingsLeftoversTest)
#include "tst_settingsleftovers.moc"
