// The system commands of ItemState, called as QML calls them, against fake
// date, hwclock, sync, VNupdate and netsh: the clock programs' argument
// lists and order, the updater's result texts, its time to start and then
// to end, an update still at work left to finish, and the diagnostic
// command's log.

#include "core/changeitemstate.h"
#include "core/externalprogram.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <time.h>

namespace {

const char kUpdater[] = "VNupdate";

// How long the updater's process waits before it becomes the updater.
std::atomic<int> updaterStartDelayMs{0};

// Runs in the new process before its exec: async-signal-safe calls only.
void delayUpdaterStart(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, kUpdater) != 0)
        return;
    const int ms = updaterStartDelayMs.load();
    const timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
}

} // namespace

class SystemOperationsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clockIsSetThenCopiedThenSynced_data();
    void clockIsSetThenCopiedThenSynced();
    void updaterResultFollowsHowItEnded_data();
    void updaterResultFollowsHowItEnded();
    void updaterGetsItsTimeToStartAndThenToEnd_data();
    void updaterGetsItsTimeToStartAndThenToEnd();
    void updateStillAtWorkIsLeftToFinish();
    void diagnosticCommandLogsItsResult_data();
    void diagnosticCommandLogsItsResult();

private:
    QString requestCmd(int type)
    {
        QString result;
        // As QML calls it.
        const bool invoked = QMetaObject::invokeMethod(mItems.get(), "RequestCMD",
                                                       Q_RETURN_ARG(QString, result),
                                                       Q_ARG(int, type));
        return invoked ? result : QStringLiteral("<not invokable>");
    }
    // The calls of the programs under test; the Wi-Fi poll's wpa_cli is left
    // out.
    QList<QStringList> systemCalls() const
    {
        QList<QStringList> calls;
        for (const QStringList &argv : mFakes->argvs()) {
            if (argv.value(0) != "wpa_cli")
                calls << argv;
        }
        return calls;
    }

    TempWorkDir mWork;
    std::unique_ptr<FakePrograms> mFakes;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
};

void SystemOperationsTest::initTestCase()
{
    QVERIFY(mWork.isValid());
    mItems = std::make_unique<ChangeItemState>();
}

void SystemOperationsTest::init()
{
    mFakes = std::make_unique<FakePrograms>();
    QVERIFY(mFakes->isValid());
    // wpa_cli too: the Wi-Fi poll runs every 5000 ms and must find the fake.
    mFakes->install({"date", "hwclock", "sync", kUpdater, "netsh", "wpa_cli"});
    mLog = std::make_unique<LogCapture>();
    ChangeItemState::setRequestWaitMs(30000, 30000);
}

void SystemOperationsTest::cleanup()
{
    ExternalProgram::setBeforeExec(nullptr);
    mLog.reset();
    // Nothing outside the fake folder was asked to run: the machine's clock
    // is untouched.
    QCOMPARE(mFakes->refused(), QStringList());
    mFakes.reset();
}

void SystemOperationsTest::clockIsSetThenCopiedThenSynced_data()
{
    QTest::addColumn<QString>("date");
    QTest::newRow("date page text") << "2018-5-1 8:5:9";
    QTest::newRow("shell separator") << "2018-5-1 8:5:9; touch X";
    QTest::newRow("substitution") << "$(touch X) `touch X`";
    QTest::newRow("looks like an option") << "-f /etc/passwd";
}

void SystemOperationsTest::clockIsSetThenCopiedThenSynced()
{
    QFETCH(QString, date);
    // date waits until the test lets it go: the call returns all the same,
    // and hwclock waits for date to end.
    mFakes->block("date", "*");
    QVERIFY(QMetaObject::invokeMethod(mItems.get(), "UpdateSystemDate", Q_ARG(QString, date)));
    QTRY_COMPARE_WITH_TIMEOUT(systemCalls().size(), 1, 20000);
    QCOMPARE(systemCalls().first(), (QStringList{"date", "-s", date}));

    mFakes->release("date");
    QTRY_COMPARE_WITH_TIMEOUT(systemCalls().size(), 3, 20000);
    QCOMPARE(systemCalls(),
             (QList<QStringList>{{"date", "-s", date}, {"hwclock", "-w"}, {"sync"}}));
    QVERIFY(!QFile::exists(mWork.filePath("X")));
    QVERIFY(!QFile::exists(QDir(mFakes->dir()).filePath("X")));
    QVERIFY(!mLog->containsText(date));
}

void SystemOperationsTest::updaterResultFollowsHowItEnded_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("logLine");

    const QStringList app{kUpdater, "APP"};
    const QStringList system{kUpdater, "SYSTEM"};
    QTest::newRow("application, exit 0 with output")
        << 0 << "print" << QByteArray("copied 12 files\n") << 0 << app << "0" << "code = 0";
    QTest::newRow("system, exit 0") << 1 << "print" << QByteArray() << 0 << system << "0"
                                    << "code = 0";
    QTest::newRow("type 5 is the system update") << 5 << "print" << QByteArray() << 0 << system
                                                 << "0" << "code = 0";
    QTest::newRow("exit 1 with output")
        << 0 << "print" << QByteArray("Not found U-disk!!!\n") << 1 << app
        << "Not found U-disk!!!\n" << "code = 1";
    QTest::newRow("exit 1 silent") << 1 << "print" << QByteArray() << 1 << system << ""
                                   << "code = 1";
    QTest::newRow("crash") << 1 << "crash" << QByteArray("copying rootfs\n") << 0 << system
                           << "copying rootfs\n" << "VNupdate crashed";
    QTest::newRow("missing program") << 0 << "missing" << QByteArray() << 0 << QStringList()
                                     << "-1" << "request failed!";
}

void SystemOperationsTest::updaterResultFollowsHowItEnded()
{
    QFETCH(int, type);
    QFETCH(QString, rule);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QStringList, argv);
    QFETCH(QString, result);
    QFETCH(QString, logLine);

    if (rule == "print")
        mFakes->answer(kUpdater, "*", output, exitCode);
    else if (rule == "crash")
        mFakes->crash(kUpdater, "*", output);
    else
        mFakes->uninstall(kUpdater);

    QCOMPARE(requestCmd(type), result);
    QCOMPARE(mLog->count(logLine), 1);
    if (argv.isEmpty())
        QVERIFY(systemCalls().isEmpty());
    else
        QCOMPARE(systemCalls(), QList<QStringList>{argv});
}

void SystemOperationsTest::updaterGetsItsTimeToStartAndThenToEnd_data()
{
    // Times in sixths of the limit, which is the same for both waits.
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<int>("releaseAt"); // after the call; 0: never
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("updaterCalls");

    // Started half-way through its first limit and ended after it: within
    // its second limit, counted from its start.
    QTest::newRow("slow start, end within its own limit") << 3 << 7 << "0" << "code = 0" << 1;
    QTest::newRow("start past its limit") << 12 << 0 << "-1" << "request failed!" << 0;
}

void SystemOperationsTest::updaterGetsItsTimeToStartAndThenToEnd()
{
    QFETCH(int, startDelay);
    QFETCH(int, releaseAt);
    QFETCH(QString, result);
    QFETCH(QString, logLine);
    QFETCH(int, updaterCalls);

    const int sixth = scaledWait(1000);
    ChangeItemState::setRequestWaitMs(6 * sixth, 6 * sixth);
    updaterStartDelayMs = startDelay * sixth;
    ExternalProgram::setBeforeExec(delayUpdaterStart);
    mFakes->block(kUpdater, "*");
    // The call holds this thread: the updater is let go from another.
    std::thread releaser;
    if (releaseAt > 0) {
        releaser = std::thread([this, ms = releaseAt * sixth]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            mFakes->release(kUpdater);
        });
    }
    const QString answer = requestCmd(1);
    if (releaser.joinable())
        releaser.join();
    QCOMPARE(answer, result);
    QCOMPARE(mLog->count(logLine), 1);
    QCOMPARE(systemCalls().size(), updaterCalls);
}

void SystemOperationsTest::updateStillAtWorkIsLeftToFinish()
{
    ChangeItemState::setRequestWaitMs(30000, 3000);
    mFakes->block(kUpdater, "*", "copying rootfs\n", 3);

    const QString result = requestCmd(1);
    QCOMPARE(result, QString(ChangeItemState::kRequestInProgress));
    QVERIFY(result != "0");
    QCOMPARE(mItems->property("requestInProgress").toString(), result);
    // Still running, so it records itself even when it started late.
    QTRY_COMPARE_WITH_TIMEOUT(systemCalls(), (QList<QStringList>{{kUpdater, "SYSTEM"}}), 20000);
    // Not killed: the update goes on. The Wi-Fi poll starts wpa_cli now and
    // then, so the updater's start need not be the last one.
    qint64 pid = 0;
    for (const FakePrograms::Call &call : mFakes->calls()) {
        if (call.argv.value(0) == kUpdater)
            pid = call.pid;
    }
    QVERIFY(pid != 0);
    QVERIFY(!FakePrograms::isGone(pid));
    QVERIFY(!mLog->containsText("code = "));

    mFakes->release(kUpdater);
    // Its end comes through this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(mLog->contains("code = 3"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(FakePrograms::isGone(pid), 20000);
}

void SystemOperationsTest::diagnosticCommandLogsItsResult_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("exit 0") << true << QByteArray("SSID 1 : Home\n") << 0
                            << QStringList{"code = 0", "strTemp = 0"};
    QTest::newRow("exit 1 with output")
        << true << QByteArray("There is no wireless interface on the system.\n") << 1
        << QStringList{"code = 1", "strTemp = There is no wireless interface on the system."};
    QTest::newRow("missing program") << false << QByteArray() << 0
                                     << QStringList{"request failed!", "strTemp = -1"};
}

void SystemOperationsTest::diagnosticCommandLogsItsResult()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    if (installed)
        mFakes->answer("netsh", "*", output, exitCode);
    else
        mFakes->uninstall("netsh");
    QVERIFY(QMetaObject::invokeMethod(mItems.get(), "RequestExeCMD"));

    QStringList logged = mLog->lines();
    logged.erase(std::remove_if(logged.begin(), logged.end(),
                                [&lines](const QString &line) { return !lines.contains(line); }),
                 logged.end());
    QCOMPARE(logged, lines);
    if (installed)
        QCOMPARE(systemCalls(), (QList<QStringList>{{"netsh", "wlan", "show", "networks"}}));
}

KELVARA_TEST_MAIN(SystemOperationsTest)
#include "tst_systemoperations.moc"
