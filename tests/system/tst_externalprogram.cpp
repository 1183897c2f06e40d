// The one road to the platform's programs, run against fake programs that
// record their argv: arguments arrive one by one without a shell, every run
// ends within its limit, a program left running reports its end later, a
// program gets none of the panel's descriptors besides its standard streams,
// and nothing outside the fake folder runs while the fakes are in place. On the
// panel's CPU it runs under the bare emulator, where Qt's own way of
// watching a child process fails.

#include "core/externalprogram.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <cerrno>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kTool[] = "kelvara-fake-tool";

using Outcome = ExternalProgram::Outcome;

#if defined(__x86_64__)
const __u32 kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
const __u32 kAuditArch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
const __u32 kAuditArch = AUDIT_ARCH_ARM;
#else
const __u32 kAuditArch = 0;
#endif

// Makes close_range fail with ENOSYS in the calling thread and the processes
// it forks, as on a kernel without it. False when that can't be done here
// (an emulator that refuses filters).
bool refuseCloseRangeInThisThread()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    // A range past every descriptor: refused, or closes nothing.
    return ::close_range(1u << 30, 1u << 30, 0) != 0 && errno == ENOSYS;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class ExternalProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void argumentsArriveOneByOneWithoutAShell_data();
    void argumentsArriveOneByOneWithoutAShell();
    void outcomeTellsHowTheProgramEnded_data();
    void outcomeTellsHowTheProgramEnded();
    void endIsSeenWhateverTheProgramDoesWithItsStreams_data();
    void endIsSeenWhateverTheProgramDoesWithItsStreams();
    void programOutsideTheFakeFolderIsRefused();
    void programPastItsLimitIsKilled();
    void programLeftRunningReportsItsEndLater();
    void backgroundCommandsRunInOrderAndReturnAtOnce();
    void programGetsOnlyTheStandardStreams_data();
    void programGetsOnlyTheStandardStreams();

private:
    std::unique_ptr<TempWorkDir> mWork;
    std::unique_ptr<FakePrograms> mFakes;
};

void ExternalProgramTest::init()
{
    mWork = std::make_unique<TempWorkDir>();
    mFakes = std::make_unique<FakePrograms>();
    QVERIFY(mWork->isValid());
    QVERIFY(mFakes->isValid());
    mFakes->install({kTool});
}

void ExternalProgramTest::cleanup()
{
    mFakes.reset();
    mWork.reset();
}

void ExternalProgramTest::argumentsArriveOneByOneWithoutAShell_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("blanks and quotes") << QStringList{"-s", "my \"home\" net", "it's"};
    QTest::newRow("shell separators") << QStringList{"2018-5-1 8:5:9; touch X", "&& touch Y"};
    QTest::newRow("substitutions") << QStringList{"$(touch Z)", "`touch Z`", "$HOME"};
    QTest::newRow("format directives") << QStringList{"%s%n%d", "100%"};
    QTest::newRow("empty and line end") << QStringList{"", "two\nlines", "tab\there"};
    QTest::newRow("non-ASCII") << QStringList{"Wohnzimmer-Gäste", "客厅"};
}

void ExternalProgramTest::argumentsArriveOneByOneWithoutAShell()
{
    QFETCH(QStringList, arguments);
    const ExternalProgram::Result result = ExternalProgram::run({kTool, arguments}, 20000);
    QVERIFY(result.succeeded());
    const QList<QStringList> calls = mFakes->argvs();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first(), QStringList{kTool} + arguments);
    for (const char *name : {"X", "Y", "Z"}) {
        QVERIFY(!QFile::exists(mWork->filePath(name)));
        QVERIFY(!QFile::exists(QDir(mFakes->dir()).filePath(name)));
    }
}

void ExternalProgramTest::outcomeTellsHowTheProgramEnded_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("reportedExitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("succeeded");

    QTest::newRow("exit 0 with output") << "print" << 0 << Outcome::Finished << 0
                                        << QByteArray("done\n") << true;
    QTest::newRow("exit 3 with output") << "print" << 3 << Outcome::Finished << 3
                                        << QByteArray("Not found U-disk!!!\n") << false;
    QTest::newRow("exit 1 silent") << "print" << 1 << Outcome::Finished << 1 << QByteArray()
                                   << false;
    QTest::newRow("crash after output") << "crash" << 0 << Outcome::Crashed << -1
                                        << QByteArray("copying\n") << false;
    QTest::newRow("not installed") << "missing" << 0 << Outcome::NotStarted << -1 << QByteArray()
                                   << false;
}

void ExternalProgramTest::outcomeTellsHowTheProgramEnded()
{
    QFETCH(QString, rule);
    QFETCH(int, exitCode);
    QFETCH(Outcome, outcome);
    QFETCH(int, reportedExitCode);
    QFETCH(QByteArray, output);
    QFETCH(bool, succeeded);

    if (rule == "print")
        mFakes->answer(kTool, "*", output, exitCode);
    else if (rule == "crash")
        mFakes->crash(kTool, "*", output);
    else
        mFakes->uninstall(kTool);

    const ExternalProgram::Result result = ExternalProgram::run({kTool, {"go"}}, 20000);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.exitCode, reportedExitCode);
    QCOMPARE(result.output, output);
    QCOMPARE(result.succeeded(), succeeded);
}

void ExternalProgramTest::endIsSeenWhateverTheProgramDoesWithItsStreams_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    const QByteArray sh = "#!/bin/sh\n";
    QTest::newRow("reads its input, which is empty")
        << sh + "cat\necho read\n" << Outcome::Finished << 0 << QByteArray("read\n");
    QTest::newRow("writes to standard error, which is dropped")
        << sh + "echo out\necho err >&2\nexit 2\n" << Outcome::Finished << 2
        << QByteArray("out\n");
    // dhcpcd forks a daemon that keeps the output pipe open.
    QTest::newRow("leaves a daemon holding its output")
        << sh + "sleep 600 &\necho $! > \"${0%/*}/daemon.pid\"\necho started\n"
        << Outcome::Finished << 0 << QByteArray("started\n");
    QTest::newRow("writes more than a pipe holds")
        << sh + "head -c 300000 /dev/zero\n" << Outcome::Finished << 0
        << QByteArray(300000, '\0');
    QTest::newRow("names an interpreter that is missing")
        << QByteArray("#!/nonexistent/sh\necho never\n") << Outcome::NotStarted << -1
        << QByteArray();
}

void ExternalProgramTest::endIsSeenWhateverTheProgramDoesWithItsStreams()
{
    QFETCH(QByteArray, script);
    QFETCH(Outcome, outcome);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    QFile program(QDir(mFakes->dir()).filePath("kelvara-fake-script"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(script);
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const ExternalProgram::Result result = ExternalProgram::run({program.fileName(), {}}, 20000);
    QFile daemonPid(QDir(mFakes->dir()).filePath("daemon.pid"));
    if (daemonPid.open(QIODevice::ReadOnly)) {
        const qint64 pid = daemonPid.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
    }
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.output, output);
}

void ExternalProgramTest::programOutsideTheFakeFolderIsRefused()
{
    // The machine has a real date; with the fakes in place it must not run.
    QVERIFY(!QStandardPaths::findExecutable("date").isEmpty());
    QVERIFY(ExternalProgram::resolve("date").isEmpty());
    const ExternalProgram::Result result = ExternalProgram::run({"date", {"-s", "2018-5-1"}}, 20000);
    QCOMPARE(result.outcome, Outcome::NotStarted);
    QVERIFY(mFakes->argvs().isEmpty());
    QVERIFY(!mFakes->refused().isEmpty());
    QVERIFY(mFakes->refused().constLast().endsWith("/date"));

    // A path given whole is held to the same rule.
    QCOMPARE(ExternalProgram::run({"/bin/true", {}}, 20000).outcome, Outcome::NotStarted);
    QCOMPARE(ExternalProgram::resolve(mFakes->path(kTool)), mFakes->path(kTool));
}

void ExternalProgramTest::programPastItsLimitIsKilled()
{
    LogCapture log;
    mFakes->block(kTool, "*", "partial\n");
    // Long enough for the fake to start and record itself on a loaded machine,
    // so that the test can see the very process that was stopped.
    const ExternalProgram::Result result = ExternalProgram::run({kTool, {"secret"}}, 3000);
    QCOMPARE(result.outcome, Outcome::TimedOut);
    QVERIFY(!result.succeeded());
    QCOMPARE(mFakes->calls().size(), 1);
    QVERIFY(FakePrograms::isGone(mFakes->calls().first().pid));
    QVERIFY(log.contains(QStringLiteral("%1 did not end within 3000 ms and was stopped").arg(kTool)));
    QVERIFY(!log.containsText("secret"));
}

void ExternalProgramTest::programLeftRunningReportsItsEndLater()
{
    mFakes->block(kTool, "*", "copying\n", 4);
    bool ended = false;
    ExternalProgram::Result late;
    const ExternalProgram::Result result = ExternalProgram::runLeavingRunning(
        {kTool, {"SYSTEM"}}, 20000, 3000, [&](const ExternalProgram::Result &r) {
            late = r;
            ended = true;
        });
    QCOMPARE(result.outcome, Outcome::StillRunning);
    QVERIFY(!result.succeeded());
    // Still running, so it records itself even when it started late.
    QVERIFY(mFakes->waitForCalls(1));
    QCOMPARE(mFakes->calls().size(), 1);
    const qint64 pid = mFakes->calls().first().pid;
    QVERIFY(!FakePrograms::isGone(pid));

    mFakes->release(kTool);
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    QCOMPARE(late.outcome, Outcome::Finished);
    QCOMPARE(late.exitCode, 4);
    QCOMPARE(late.output, QByteArray("copying\n"));

    // A program that ends in time is an ordinary run.
    mFakes->clearRules(kTool);
    mFakes->answer(kTool, "*", "ok\n", 0);
    const ExternalProgram::Result quick =
        ExternalProgram::runLeavingRunning({kTool, {"APP"}}, 20000, 20000, nullptr);
    QVERIFY(quick.succeeded());
    QCOMPARE(quick.output, QByteArray("ok\n"));
}

void ExternalProgramTest::backgroundCommandsRunInOrderAndReturnAtOnce()
{
    const char *second = "kelvara-fake-second";
    mFakes->install({second});
    mFakes->block(kTool, "*");
    ExternalProgram::runInBackground({{kTool, {"one"}}, {second, {"two"}}, {kTool, {"three"}}},
                                     20000);
    // Returned while the first program still waits for its release.
    QVERIFY(mFakes->waitForCalls(1));
    mFakes->clearRules(kTool);
    mFakes->release(kTool);
    QVERIFY(mFakes->waitForCalls(3));
    const QList<QStringList> expected{{kTool, "one"}, {second, "two"}, {kTool, "three"}};
    QCOMPARE(mFakes->argvs(), expected);
}

void ExternalProgramTest::programGetsOnlyTheStandardStreams_data()
{
    QTest::addColumn<bool>("withoutCloseRange");
    QTest::newRow("close_range") << false;
    QTest::newRow("kernel without close_range") << true;
}

void ExternalProgramTest::programGetsOnlyTheStandardStreams()
{
    QFETCH(bool, withoutCloseRange);
    // Held by the panel without close-on-exec, as libmosquitto holds its
    // broker connection: a socket, a file, and one far up.
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int fileFd = ::open(QFile::encodeName(mFakes->path(kTool)).constData(), O_RDONLY);
    const int highFd = ::fcntl(fileFd, F_DUPFD, 900);
    QVERIFY(socketFd > 2 && fileFd > 2 && highFd >= 900);
    QVERIFY(!(::fcntl(socketFd, F_GETFD) & FD_CLOEXEC));
    QVERIFY(!(::fcntl(highFd, F_GETFD) & FD_CLOEXEC));

    mFakes->descriptors(kTool, "*");
    ExternalProgram::Result result;
    bool refused = true;
    // A filter holds for its thread and what that forks: this one alone.
    std::thread starter([&] {
        if (withoutCloseRange)
            refused = refuseCloseRangeInThisThread();
        if (refused)
            result = ExternalProgram::run({kTool, {"list"}}, 20000);
    });
    starter.join();
    ::close(socketFd);
    ::close(fileFd);
    ::close(highFd);
    if (!refused)
        QSKIP("close_range can't be refused here");
    QVERIFY(result.succeeded());
    QCOMPARE(result.output, QByteArray("0\n1\n2\n"));
}

KELVARA_TEST_MAIN(ExternalProgramTest)
#include "tst_externalprogram.moc"
