#include "core/externalprogram.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// After a kill the process is gone at once; this only bounds the reaping.
const int kReapMs = 5000;
// A running program is looked at after 1 ms, then after twice the wait
// before, up to this: quick programs are seen ending at once, long ones
// cost little.
const int kLongestLookMs = 50;

QMutex &guardLock()
{
    static QMutex lock;
    return lock;
}

ExternalProgram::Guard &guardSlot()
{
    static ExternalProgram::Guard guard;
    return guard;
}

std::atomic<ExternalProgram::BeforeExec> beforeExecHook{nullptr};

// What poll() may wait until the deadline, at most capMs.
int pollWait(const QDeadlineTimer &deadline, int capMs)
{
    if (deadline.isForever())
        return capMs;
    return int(qBound<qint64>(0, deadline.remainingTime(), capMs));
}

// A file descriptor, closed with its holder.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : mFd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept
        : mFd(std::exchange(other.mFd, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.mFd, -1));
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return mFd; }
    bool isOpen() const { return mFd >= 0; }
    void reset(int fd = -1)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }

private:
    int mFd;
};

// A new descriptor (close-on-exec) above standard input, output and error,
// so that setting those up in the child can't overwrite it: a panel started
// with one of them closed hands out 0, 1 or 2 again.
Fd aboveStdio(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return Fd(fd);
    Fd low(fd);
    return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

bool makePipe(Fd *readEnd, Fd *writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    *readEnd = aboveStdio(ends[0]);
    *writeEnd = aboveStdio(ends[1]);
    return readEnd->isOpen() && writeEnd->isOpen();
}

// The program's path and argv, made before the fork: the child may not
// allocate.
struct ExecArgs
{
    ExecArgs(const QString &path, const QStringList &arguments)
    {
        words.reserve(size_t(arguments.size()) + 1);
        words.push_back(QFile::encodeName(path));
        for (const QString &argument : arguments)
            words.push_back(argument.toLocal8Bit());
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    std::vector<QByteArray> words;
    std::vector<char *> argv;
};

// The highest descriptor number the process may hold (its limit less one,
// at most the kernel's usual ceiling); read before the fork, since the child
// may call only async-signal-safe functions.
int highestDescriptor()
{
    const rlim_t ceiling = 1 << 20;
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > ceiling)
        return int(ceiling) - 1;
    return int(limit.rlim_cur) - 1;
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void childFailed(int statusFd)
{
    const int error = errno;
    const ssize_t written = ::write(statusFd, &error, sizeof error);
    (void)written;
    ::_exit(127);
}

// Closes every descriptor from first to last, both included.
void closeDescriptors(int first, int last)
{
    if (first > last)
        return;
    // A kernel or an emulator without close_range refuses it: then one by one.
    if (::close_range(unsigned(first), unsigned(last), 0) == 0)
        return;
    for (int fd = first; fd <= last; ++fd)
        ::close(fd);
}

[[noreturn]] void execChild(char *const argv[], int nullFd, int outputFd, int statusFd,
                            int highestFd, ExternalProgram::BeforeExec hook)
{
    if (::dup2(nullFd, STDIN_FILENO) < 0 || ::dup2(outputFd, STDOUT_FILENO) < 0
        || ::dup2(nullFd, STDERR_FILENO) < 0)
        childFailed(statusFd);
    // The program gets standard input, output and error and nothing else.
    // Not every descriptor of the panel is close-on-exec (libmosquitto's
    // sockets aren't), and what the program leaves running (dhcpcd's daemon,
    // the updater) would hold the broker connection open after the panel
    // ended. The status pipe closes at the exec by itself.
    closeDescriptors(STDERR_FILENO + 1, statusFd - 1);
    closeDescriptors(statusFd + 1, highestFd);
    // Qt's sockets ignore SIGPIPE in the panel; the program gets the default
    // back, and no signal blocked by the thread that forked.
    struct sigaction deflt = {};
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &deflt, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (hook)
        hook(argv[0]);
    ::execv(argv[0], argv);
    childFailed(statusFd);
}

// A started program: its process and what it wrote.
struct Child
{
    pid_t pid = -1;
    Fd output; // read end of its standard output, non-blocking
    QByteArray written;
    bool ended = false;
    int status = 0;
};

// Reads what the program has written so far, without waiting.
void readAvailable(Child &child)
{
    char buffer[4096];
    while (child.output.isOpen()) {
        const ssize_t n = ::read(child.output.get(), buffer, sizeof buffer);
        if (n > 0) {
            child.written.append(buffer, int(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // At its end (a closed pipe is no sign of the program's end:
            // what it left running may hold it), or nothing more for now.
            if (n == 0 || errno != EAGAIN)
                child.output.reset();
            return;
        }
    }
}

// True once the process has ended and is reaped.
bool reapIfEnded(Child &child)
{
    if (child.ended)
        return true;
    if (child.pid <= 0)
        return false;
    pid_t reaped;
    do {
        reaped = ::waitpid(child.pid, &child.status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == child.pid) {
        child.ended = true;
    } else if (reaped < 0) {
        // Someone else took its status (SIGCHLD ignored): it has ended, but
        // nobody can say it succeeded.
        child.ended = true;
        child.status = SIGKILL;
    }
    return child.ended;
}

// Watches the program until it ends (true) or the deadline passes (false),
// reading its output meanwhile so that it never blocks on a full pipe.
bool waitForEnd(Child &child, const QDeadlineTimer &deadline)
{
    int lookMs = 1;
    for (;;) {
        readAvailable(child);
        if (reapIfEnded(child)) {
            // What it wrote before it ended is all in the pipe.
            readAvailable(child);
            return true;
        }
        if (deadline.hasExpired())
            return false;
        pollfd readable = {child.output.get(), POLLIN, 0};
        // An output that reached its end is left out (fd -1 is skipped).
        ::poll(&readable, 1, pollWait(deadline, lookMs));
        lookMs = qMin(lookMs * 2, kLongestLookMs);
    }
}

ExternalProgram::Result endedResult(const Child &child)
{
    ExternalProgram::Result result;
    result.output = child.written;
    if (WIFEXITED(child.status)) {
        result.outcome = ExternalProgram::Outcome::Finished;
        result.exitCode = WEXITSTATUS(child.status);
    } else {
        result.outcome = ExternalProgram::Outcome::Crashed;
    }
    return result;
}

// Watches the program to its end in a thread of its own, then hands the
// result to done (in that thread; done may be empty).
void waitInBackground(Child child, std::function<void(const ExternalProgram::Result &)> done)
{
    std::thread([child = std::move(child), done = std::move(done)]() mutable {
        waitForEnd(child, QDeadlineTimer(QDeadlineTimer::Forever));
        if (done)
            done(endedResult(child));
    }).detach();
}

// Stops a program that overran its limit and reaps it.
void killAndReap(Child &child)
{
    // Never 0 or -1: those would signal a whole group or every process.
    if (child.pid > 0 && !child.ended)
        ::kill(child.pid, SIGKILL);
    if (!waitForEnd(child, QDeadlineTimer(kReapMs))) {
        // Stuck in the kernel: reaped whenever it goes, not left a zombie.
        Child rest;
        std::swap(rest.pid, child.pid);
        waitInBackground(std::move(rest), nullptr);
    }
}

// Starts the program and waits until startBy for it to have started (its
// exec done). False when it could not be started or did not start in time;
// a child that was made is then gone.
bool startChild(const QString &path, const QStringList &arguments, const QDeadlineTimer &startBy,
                Child *child)
{
    ExecArgs exec(path, arguments);
    const Fd nullDevice = aboveStdio(::open("/dev/null", O_RDWR | O_CLOEXEC));
    Fd outputRead, outputWrite, statusRead, statusWrite;
    if (!nullDevice.isOpen() || !makePipe(&outputRead, &outputWrite)
        || !makePipe(&statusRead, &statusWrite))
        return false;
    const ExternalProgram::BeforeExec hook = beforeExecHook.load();
    const int highestFd = highestDescriptor();

    const pid_t pid = ::fork();
    if (pid == 0)
        execChild(exec.argv.data(), nullDevice.get(), outputWrite.get(), statusWrite.get(),
                  highestFd, hook);
    if (pid < 0)
        return false;
    child->pid = pid;
    outputWrite.reset();
    statusWrite.reset();
    ::fcntl(outputRead.get(), F_SETFL, ::fcntl(outputRead.get(), F_GETFL) | O_NONBLOCK);
    child->output = std::move(outputRead);

    // The status pipe closes at a successful exec; a failed one sends errno.
    for (;;) {
        pollfd readable = {statusRead.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, pollWait(startBy, INT_MAX));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // A start that only took too long: don't leave it behind.
            killAndReap(*child);
            return false;
        }
        break;
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(statusRead.get(), &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return true;
    // exec failed; the child is ending by itself.
    killAndReap(*child);
    return false;
}

} // namespace

QString ExternalProgram::resolve(const QString &program)
{
    if (program.isEmpty())
        return QString();
    QString path;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        if (info.isFile() && info.isExecutable())
            path = info.absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(program);
    }
    if (path.isEmpty())
        return QString();
    Guard guard;
    {
        QMutexLocker locker(&guardLock());
        guard = guardSlot();
    }
    if (guard && !guard(program, path))
        return QString();
    return path;
}

ExternalProgram::Result ExternalProgram::run(const Command &command, int timeoutMs)
{
    const QString path = resolve(command.program);
    if (path.isEmpty())
        return Result();
    const QDeadlineTimer deadline(timeoutMs);
    Child child;
    if (!startChild(path, command.arguments, deadline, &child))
        return Result();
    if (waitForEnd(child, deadline))
        return endedResult(child);

    killAndReap(child);
    qDebug().noquote() << QStringLiteral("%1 did not end within %2 ms and was stopped")
                                  .arg(command.program)
                                  .arg(timeoutMs);
    Result result;
    result.outcome = Outcome::TimedOut;
    result.output = child.written;
    return result;
}

ExternalProgram::Result ExternalProgram::runLeavingRunning(const Command &command,
                                                           int startTimeoutMs, int endTimeoutMs,
                                                           LateEnd lateEnd)
{
    const QString path = resolve(command.program);
    if (path.isEmpty())
        return Result();
    Child child;
    if (!startChild(path, command.arguments, QDeadlineTimer(startTimeoutMs), &child))
        return Result();
    if (waitForEnd(child, QDeadlineTimer(endTimeoutMs)))
        return endedResult(child);

    qDebug().noquote() << QStringLiteral("%1 still running after %2 ms, left to finish")
                                  .arg(command.program)
                                  .arg(endTimeoutMs);
    Result result;
    result.outcome = Outcome::StillRunning;
    result.output = child.written;
    // The end is told in this thread: a receiver that lives here.
    auto *receiver = new QObject;
    waitInBackground(std::move(child), [receiver, lateEnd](const Result &late) {
        QMetaObject::invokeMethod(
            receiver,
            [receiver, late, lateEnd]() {
                if (lateEnd)
                    lateEnd(late);
                receiver->deleteLater();
            },
            Qt::QueuedConnection);
    });
    return result;
}

void ExternalProgram::runInBackground(const QList<Command> &commands, int timeoutMsEach)
{
    QThread *thread = QThread::create([commands, timeoutMsEach]() {
        for (const Command &command : commands)
            run(command, timeoutMsEach);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void ExternalProgram::setGuard(Guard guard)
{
    QMutexLocker locker(&guardLock());
    guardSlot() = std::move(guard);
}

void ExternalProgram::setBeforeExec(BeforeExec hook)
{
    beforeExecHook = hook;
}
