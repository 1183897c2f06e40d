#include "fakeprograms.h"

#include "core/externalprogram.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {

const char kCallsLog[] = "calls.log";

// The guard runs in whichever thread starts a program, while the test reads the lists from its
// own.
QMutex &refusedLock()
{
    static QMutex lock;
    return lock;
}

QStringList &refusedPaths()
{
    static QStringList paths;
    return paths;
}

// Guarded by refusedLock() too.
QStringList &mainThreadStartList()
{
    static QStringList names;
    return names;
}

bool appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A missing file counts as 0 lines, so the first rule gets number 0.
int lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

} // namespace

FakePrograms::FakePrograms()
    : mPreviousPath(qgetenv("PATH"))
{
    {
        QMutexLocker locker(&refusedLock());
        refusedPaths().clear();
        mainThreadStartList().clear();
    }
    // The folder comes first, so a bare name is found here before the real program.
    qputenv("PATH", QFile::encodeName(mDir.path()) + ':' + mPreviousPath);
    const QString folder = QFileInfo(mDir.path()).absoluteFilePath();
    ExternalProgram::setGuard([folder](const QString &, const QString &path) {
        // The guard is asked in the thread that starts the program.
        const bool fake = QFileInfo(path).absolutePath() == folder;
        // Without an application object there is no main thread to compare with, and the start is
        // not noted.
        const bool mainThread = QCoreApplication::instance()
                && QThread::currentThread() == QCoreApplication::instance()->thread();
        QMutexLocker locker(&refusedLock());
        if (!fake)
            refusedPaths().append(path);
        else if (mainThread)
            mainThreadStartList().append(QFileInfo(path).fileName());
        return fake;
    });
}

FakePrograms::~FakePrograms()
{
    ExternalProgram::setGuard(ExternalProgram::Guard());
    qputenv("PATH", mPreviousPath);
}

QString FakePrograms::path(const QString &name) const
{
    return mDir.filePath(name);
}

void FakePrograms::install(const QStringList &names)
{
    for (const QString &name : names) {
        // A link cannot be made over an existing file, so an earlier one goes first.
        QFile::remove(path(name));
        if (!QFile::link(QStringLiteral(KELVARA_FAKE_PROGRAM), path(name)))
            qWarning("fake program %s could not be installed", qPrintable(name));
    }
}

void FakePrograms::uninstall(const QString &name)
{
    QFile::remove(path(name));
}

void FakePrograms::addRule(const QString &name, const char *action, int exitCode,
                           const QString &argsPattern, const QByteArray &out)
{
    const QString rules = path(name) + QStringLiteral(".rules");
    const int index = lineCount(rules);
    // Written before the rule, so that a program starting in between cannot match a rule whose
    // output is not there yet.
    if (!out.isEmpty())
        writeFile(path(name) + QStringLiteral(".%1.out").arg(index), out);
    const QByteArray line = QByteArray(action) + '\t' + QByteArray::number(exitCode) + '\t'
            + argsPattern.toUtf8() + '\n';
    appendToFile(rules, line);
}

void FakePrograms::answer(const QString &name, const QString &argsPattern, const QByteArray &out,
                          int exitCode)
{
    addRule(name, "print", exitCode, argsPattern, out);
}

// Works out the same number that addRule() will use, so nothing may add a rule for this name in
// between.
void FakePrograms::count(const QString &name, const QString &argsPattern, int first)
{
    const int index = lineCount(path(name) + QStringLiteral(".rules"));
    writeFile(path(name) + QStringLiteral(".%1.count").arg(index), QByteArray::number(first));
    addRule(name, "count", 0, argsPattern, QByteArray());
}

void FakePrograms::block(const QString &name, const QString &argsPattern, const QByteArray &out,
                         int exitCode)
{
    // A release file left from an earlier block would let the program through at once.
    QFile::remove(path(name) + QStringLiteral(".release"));
    addRule(name, "block", exitCode, argsPattern, out);
}

// The file stays until the next block() or clearRules(), and frees every blocked program of that
// name.
void FakePrograms::release(const QString &name)
{
    writeFile(path(name) + QStringLiteral(".release"), QByteArray());
}

void FakePrograms::crash(const QString &name, const QString &argsPattern, const QByteArray &out)
{
    addRule(name, "crash", 0, argsPattern, out);
}

void FakePrograms::descriptors(const QString &name, const QString &argsPattern)
{
    addRule(name, "descriptors", 0, argsPattern, QByteArray());
}

// The pattern needs a dot after the name, so the link to the program stays. Output files must go
// with the rules: numbering restarts at 0, and a new rule without output would print the old file.
void FakePrograms::clearRules(const QString &name)
{
    const QDir folder(dir());
    const QStringList files = folder.entryList({name + QStringLiteral(".*")}, QDir::Files);
    for (const QString &file : files)
        QFile::remove(folder.filePath(file));
}

QList<FakePrograms::Call> FakePrograms::calls() const
{
    QFile file(mDir.filePath(QLatin1String(kCallsLog)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().split('\0');
    QList<Call> result;
    // pid, count, then count fields; the split leaves one empty piece after
    // the last NUL.
    int at = 0;
    // A call of "date -u" is four fields: pid, 2, "date", "-u". The split gives five pieces, of
    // which the last is empty and not counted, so the loop ends after one call.
    while (at + 2 <= fields.size() - 1) {
        Call call;
        call.pid = fields.at(at).toLongLong();
        const int argc = fields.at(at + 1).toInt();
        at += 2;
        for (int i = 0; i < argc && at < fields.size(); ++i, ++at)
            call.argv << QString::fromUtf8(fields.at(at));
        result << call;
    }
    return result;
}

QList<QStringList> FakePrograms::argvs(const QString &name) const
{
    QList<QStringList> result;
    for (const Call &call : calls()) {
        if (name.isEmpty() || call.argv.value(0) == name)
            result << call.argv;
    }
    return result;
}

// Counts all calls since the log was last cleared. qWait() keeps the event loop running, so starts
// that depend on it can still happen.
bool FakePrograms::waitForCalls(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (calls().size() < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The refused paths are kept, so a refusal before this call still shows in refused().
void FakePrograms::clearCalls()
{
    QFile::remove(mDir.filePath(QLatin1String(kCallsLog)));
    QMutexLocker locker(&refusedLock());
    mainThreadStartList().clear();
}

QStringList FakePrograms::mainThreadStarts() const
{
    QMutexLocker locker(&refusedLock());
    return mainThreadStartList();
}

bool FakePrograms::isGone(qint64 pid)
{
    // Signal 0 only asks whether the process exists. One that has ended but was not yet waited for
    // still does, so this gives false until then.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QStringList FakePrograms::refused() const
{
    QMutexLocker locker(&refusedLock());
    return refusedPaths();
}
