#include "core/externalprogram.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

// After a kill the process is gone at once; this only bounds the reaping.
const int kReapMs = 5000;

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

void prepare(QProcess &process, const QString &path, const QStringList &arguments)
{
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

// The outcome of a process that has ended.
ExternalProgram::Result endedResult(QProcess &process)
{
    ExternalProgram::Result result;
    result.output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = ExternalProgram::Outcome::Crashed;
    } else {
        result.outcome = ExternalProgram::Outcome::Finished;
        result.exitCode = process.exitCode();
    }
    return result;
}

// Starts the process and waits for its end until the deadline. True when it
// ended; false when it is still running. notStarted tells the third case.
bool startAndWait(QProcess &process, const QDeadlineTimer &deadline, bool *notStarted)
{
    process.start();
    *notStarted = !process.waitForStarted(int(qMax<qint64>(0, deadline.remainingTime())));
    if (*notStarted) {
        // A start that only took too long: don't leave it behind.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kReapMs);
        }
        return false;
    }
    if (process.waitForFinished(int(qMax<qint64>(0, deadline.remainingTime()))))
        return true;
    // waitForFinished() is false as well for a process that ended before it
    // was called.
    return process.state() == QProcess::NotRunning;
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
    QProcess process;
    prepare(process, path, command.arguments);
    const QDeadlineTimer deadline(timeoutMs);
    bool notStarted = false;
    if (startAndWait(process, deadline, &notStarted))
        return endedResult(process);
    if (notStarted)
        return Result();

    process.kill();
    process.waitForFinished(kReapMs);
    qDebug().noquote() << QStringLiteral("%1 did not end within %2 ms and was stopped")
                                  .arg(command.program)
                                  .arg(timeoutMs);
    Result result;
    result.outcome = Outcome::TimedOut;
    result.output = process.readAllStandardOutput();
    return result;
}

ExternalProgram::Result ExternalProgram::runLeavingRunning(const Command &command, int timeoutMs,
                                                           LateEnd lateEnd)
{
    const QString path = resolve(command.program);
    if (path.isEmpty())
        return Result();
    auto *process = new QProcess;
    prepare(*process, path, command.arguments);
    const QDeadlineTimer deadline(timeoutMs);
    bool notStarted = false;
    if (startAndWait(*process, deadline, &notStarted) || notStarted) {
        const Result result = notStarted ? Result() : endedResult(*process);
        delete process;
        return result;
    }

    qDebug().noquote() << QStringLiteral("%1 still running after %2 ms, left to finish")
                                  .arg(command.program)
                                  .arg(timeoutMs);
    Result result;
    result.outcome = Outcome::StillRunning;
    result.output = process->readAllStandardOutput();
    // What it wrote so far is part of what it wrote in all.
    const QByteArray early = result.output;
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     process, [process, early, lateEnd]() {
                         Result late = endedResult(*process);
                         late.output.prepend(early);
                         if (lateEnd)
                             lateEnd(late);
                         process->deleteLater();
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
