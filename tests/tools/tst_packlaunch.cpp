#include "tempworkdir.h"
#include "testmain.h"
#include "toolrig.h"

#include <QtTest>

using namespace ToolRig;

namespace {

// Puts a copy of the launcher, named launcherName, into folder, with the
// stand-in packer beside it as "rendex.exe" when withPacker. Returns the
// launcher's path.
QString placeLauncher(const QString &folder, const QString &launcherName, bool withPacker)
{
    QDir().mkpath(folder);
    const QString launcher = QDir(folder).filePath(launcherName);
    if (!QFile::copy(toolPath("packlaunch"), launcher))
        return QString();
    if (withPacker && !QFile::copy(fakePackerPath(), QDir(folder).filePath("rendex.exe")))
        return QString();
    return launcher;
}

// A folder below root whose path has exactly length characters.
QString folderOfLength(const QString &root, int length)
{
    QString path = root;
    while (path.length() < length) {
        int name = qMin(length - path.length() - 1, 100);
        if (length - path.length() - 1 - name == 1)
            --name; // a last name of one character and its separator
        path += '/' + QString(name, QChar('d'));
    }
    return QDir().mkpath(path) ? path : QString();
}

struct PackerCall
{
    bool started = false;
    QString commandLine; // Windows only
    QStringList args;
};

PackerCall packerCall(const TempWorkDir &dir)
{
    PackerCall call;
    QFile record(dir.filePath(packerRecordName()));
    if (!record.open(QIODevice::ReadOnly))
        return call;
    call.started = true;
    for (const QByteArray &line : record.readAll().split('\n')) {
        if (line.startsWith("cmdline="))
            call.commandLine = QString::fromLocal8Bit(line.mid(8));
        else if (line.startsWith("arg="))
            call.args << QString::fromLocal8Bit(line.mid(4));
    }
    return call;
}

// A launcher that started the packer without waiting would let it write its
// record after this.
void giveAStrayPackerTime()
{
    QTest::qWait(1000);
}

// Checks a run of the launcher (named after tool) with arguments: it printed
// them, then refusal when there is one, and ended with 0; the packer was
// started, with packerArgs, exactly when there was no refusal. The packer's
// own exit code (7) is never reported.
void checkLaunch(const TempWorkDir &dir, const Result &r, const QString &tool,
                 const QStringList &arguments, const QString &refusal,
                 const QStringList &packerArgs = QStringList())
{
    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QStringList expected = QStringList{ "<program>" } + arguments;
    if (!refusal.isEmpty())
        expected << refusal;
    QCOMPARE(withProgramLine(r.lines, tool), expected);
    if (!refusal.isEmpty())
        giveAStrayPackerTime();
    // A record that is there as the launcher ends shows that it waited.
    const PackerCall call = packerCall(dir);
    QCOMPARE(call.started, refusal.isEmpty());
    if (call.started)
        QCOMPARE(call.args, packerArgs);
}

} // namespace

class TestPackLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void packerGetsTheNamesUnquoted_data();
    void packerGetsTheNamesUnquoted();
    void argumentsAreCheckedBeforeStarting_data();
    void argumentsAreCheckedBeforeStarting();
    void missingPackerIsReported();
    void programPathStaysInItsBuffer_data();
    void programPathStaysInItsBuffer();
};

void TestPackLaunch::initTestCase()
{
    qInfo() << "packlaunch under test:" << toolPath("packlaunch") << "packer:" << fakePackerPath();
    QVERIFY(QFile::exists(toolPath("packlaunch")));
    QVERIFY(QFile::exists(fakePackerPath()));
}

void TestPackLaunch::packerGetsTheNamesUnquoted_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("args");

    QTest::newRow("plain names") << "a.bmp" << "b.bin" << "e e a.bmp b.bin"
                                 << QStringList{ "e", "e", "a.bmp", "b.bin" };
    QTest::newRow("names with blanks become more words")
        << "a b.bmp" << "c d.bin" << "e e a b.bmp c d.bin"
        << QStringList{ "e", "e", "a", "b.bmp", "c", "d.bin" };
    QTest::newRow("input in a folder") << "in/a.bmp" << "out.bin" << "e e in/a.bmp out.bin"
                                       << QStringList{ "e", "e", "in/a.bmp", "out.bin" };
}

void TestPackLaunch::packerGetsTheNamesUnquoted()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, commandLine);
    QFETCH(QStringList, args);

    TempWorkDir dir;
    QVERIFY(dir.writeFile(input, bmp32(8)));
    const QString launcher = placeLauncher(dir.filePath("app"), fileName("packlaunch"), true);
    QVERIFY(!launcher.isEmpty());
    const Result r = run(launcher, { input, output }, dir.path());

    // The packer runs in the launcher's working directory, where it records.
    checkLaunch(dir, r, "packlaunch", { input, output }, QString(), args);
    if (QTest::currentTestFailed())
        return;
    if (windowsBuild())
        QCOMPARE(packerCall(dir).commandLine, commandLine);
}

void TestPackLaunch::argumentsAreCheckedBeforeStarting_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("packerArgs");

    QTest::newRow("no arguments") << QStringList() << "too few para..." << QStringList();
    QTest::newRow("no output") << QStringList{ "a.bmp" } << "too few para..." << QStringList();
    QTest::newRow("missing input") << QStringList{ "none.bmp", "b.bin" }
                                   << "file not found: none.bmp..." << QStringList();

    // The command line buffer holds 2050 characters with the zero, and
    // "e e a.bmp " takes 10 of them.
    const QString fits(2039, QChar('o'));
    const QString tooLong(2040, QChar('o'));
    QTest::newRow("command line of 2049 characters")
        << QStringList{ "a.bmp", fits } << QString() << QStringList{ "e", "e", "a.bmp", fits };
    QTest::newRow("command line of 2050 characters")
        << QStringList{ "a.bmp", tooLong } << "command line too long..." << QStringList();
    QTest::newRow("far too long a command line")
        << QStringList{ "a.bmp", QString(5000, QChar('o')) } << "command line too long..." << QStringList();
}

void TestPackLaunch::argumentsAreCheckedBeforeStarting()
{
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    QFETCH(QStringList, packerArgs);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("a.bmp", bmp32(8)));
    const QString launcher = placeLauncher(dir.filePath("app"), fileName("packlaunch"), true);
    QVERIFY(!launcher.isEmpty());
    const Result r = run(launcher, args, dir.path());

    checkLaunch(dir, r, "packlaunch", args, refusal, packerArgs);
}

void TestPackLaunch::missingPackerIsReported()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile("a.bmp", bmp32(8)));
    const QString launcher = placeLauncher(dir.filePath("app"), fileName("packlaunch"), false);
    QVERIFY(!launcher.isEmpty());
    // A packer in the working directory is not the one beside the launcher.
    QVERIFY(QFile::copy(fakePackerPath(), dir.filePath("rendex.exe")));
    const Result r = run(launcher, { "a.bmp", "b.bin" }, dir.path());

    // 2: the file was not found, on Windows and on Linux alike.
    checkLaunch(dir, r, "packlaunch", { "a.bmp", "b.bin" }, "CreateProcess failed (2)");
}

void TestPackLaunch::programPathStaysInItsBuffer_data()
{
    QTest::addColumn<QString>("launcherName");
    QTest::addColumn<int>("folderLength"); // as the launcher sees it, separator excluded
    QTest::addColumn<bool>("started");

    // The path buffer holds 260 characters with the zero. The launcher's own
    // path must fit, and so must the packer's; with the launcher's usual name
    // its own path is the longer one, under a short name the packer's.
    const QString usual = fileName("packlaunch");
    const QString shortName = fileName("pl");
    const int packer = int(strlen("rendex.exe"));
    QTest::newRow("own path of 259 characters") << usual << 259 - 1 - usual.length() << true;
    QTest::newRow("own path of 260 characters") << usual << 260 - 1 - usual.length() << false;
    QTest::newRow("packer path of 259 characters") << shortName << 259 - 1 - packer << true;
    QTest::newRow("packer path of 260 characters") << shortName << 260 - 1 - packer << false;
}

void TestPackLaunch::programPathStaysInItsBuffer()
{
    QFETCH(QString, launcherName);
    QFETCH(int, folderLength);
    QFETCH(bool, started);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("a.bmp", bmp32(8)));
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const int unixLength = folderLength - (lengthSeenByTool(root) - root.length());
    const QString folder = folderOfLength(root, unixLength);
    QVERIFY(!folder.isEmpty());
    QCOMPARE(lengthSeenByTool(folder), folderLength);
    const QString launcher = placeLauncher(folder, launcherName, true);
    QVERIFY(!launcher.isEmpty());
    const Result r = run(launcher, { "a.bmp", "b.bin" }, dir.path());

    checkLaunch(dir, r, launcherName.section('.', 0, 0), { "a.bmp", "b.bin" },
                started ? QString() : "program path too long...", { "e", "e", "a.bmp", "b.bin" });
}

KELVARA_TEST_MAIN(TestPackLaunch)
#include "tst_packlaunch.moc"
