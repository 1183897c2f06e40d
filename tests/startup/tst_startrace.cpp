// Start-up of the whole program with every converter lookup that finds
// none held back for a while (slowconverterlookup.cpp, preloaded): a type
// that two of the program's threads register during start-up then gets
// its converter registered twice, which Qt logs as "Type conversion already
// registered". The start-up registers such types once, before any thread
// starts, so no start shows that line.

#include "buspeer.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRun = QStringLiteral(KELVARA_DEMO_RUN_DIR);
const QString kSlowLookup = QStringLiteral(KELVARA_SLOW_CONVERTER_LOOKUP);
const int kStarts = 3;

} // namespace

class StartRaceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noTypeIsRegisteredTwiceAtStartUp();

private:
    TempWorkDir mFolder;
    BusPeer mPeer;
};

void StartRaceTest::initTestCase()
{
    QVERIFY(mPeer.isValid());
    QVERIFY(QFile::exists(kSlowLookup));
    for (const char *name : {"setting.rcc", "images.rcc", "content.rcc", "config.xml"})
        QVERIFY(QFile::copy(kDemoRun + QLatin1Char('/') + QLatin1String(name),
                            mFolder.filePath(QLatin1String(name))));
}

void StartRaceTest::noTypeIsRegisteredTwiceAtStartUp()
{
    // No platform program can be started: the machine's own never run.
    QTemporaryDir noPrograms;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), noPrograms.path());
    env.insert(QStringLiteral("KELVARA_SERIAL_PORT"), mPeer.portName());
    env.insert(QStringLiteral("KELVARA_BACKLIGHT"), mFolder.filePath(QStringLiteral("power")));
    env.insert(QStringLiteral("LD_PRELOAD"), kSlowLookup);
    // The preloaded library comes before the sanitizer's runtime.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":verify_asan_link_order=0"));

    for (int start = 1; start <= kStarts; ++start) {
        QProcess panel;
        panel.setProcessEnvironment(env);
        panel.setWorkingDirectory(mFolder.path());
        panel.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray log;
        connect(&panel, &QProcess::readyRead, &panel, [&] { log += panel.readAll(); });
        panel.start(kProgram, QStringList());
        QVERIFY(panel.waitForStarted(30000));
        // The main page opens once every start-up thread is at work.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("creating object_1")
                                     || panel.state() == QProcess::NotRunning,
                                 120000);
        panel.kill();
        panel.waitForFinished(30000);
        QVERIFY2(log.contains("creating object_1"), log.right(3000).constData());
        const int at = log.indexOf("Type conversion already registered");
        QVERIFY2(at < 0, qPrintable(QStringLiteral("start %1: ").arg(start)
                                    + QString::fromLocal8Bit(log.mid(at, 200))));
    }
}

KELVARA_TEST_MAIN(StartRaceTest)
#include "tst_startrace.moc"
