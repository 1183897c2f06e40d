#ifndef EXTERNALPROGRAM_H
#define EXTERNALPROGRAM_H

// The one road by which the panel starts a program of the platform
// (wpa_cli, dhcpcd, date, hwclock, sync, the updater).
//
// - A program is named by its file name and looked up on PATH in one place,
//   resolve(); a name that holds a "/" is taken as the path itself. A guard
//   may refuse the resolved path, which then counts as a program that can't
//   be started (tests allow only their fake programs, so the machine's real
//   clock is never set).
// - Arguments go to the program as a list: no shell, no format, so a text
//   with blanks, quotes or ";" stays one argument.
// - Every run has a time limit. At the limit the process is killed and the
//   run counts as failed; only a run that asks for it is left to finish in
//   the background instead (a system update must never be cut mid-copy).
// - Failure lines name the program only, never its arguments, which may hold
//   a network key.
//
// Each run uses its own QProcess in the calling thread; runs from several
// threads don't wait for each other.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ExternalProgram
{
public:
    enum class Outcome {
        NotStarted,   // not found, refused by the guard, or exec failed
        Finished,     // ended by itself; exitCode is valid
        Crashed,      // ended by a signal
        TimedOut,     // killed at the time limit
        StillRunning, // past the limit and left to finish in the background
    };

    struct Result
    {
        Outcome outcome = Outcome::NotStarted;
        int exitCode = -1; // only for Finished
        QByteArray output; // standard output read so far
        bool started() const { return outcome != Outcome::NotStarted; }
        bool finished() const { return outcome == Outcome::Finished; }
        // Ended by itself with exit code 0.
        bool succeeded() const { return finished() && exitCode == 0; }
    };

    struct Command
    {
        QString program;
        QStringList arguments;
    };

    // Told how a program left in the background ended.
    using LateEnd = std::function<void(const Result &)>;
    // Answers whether the program may run from the resolved path.
    using Guard = std::function<bool(const QString &program, const QString &path)>;

    // Absolute path of the program, or empty when it is not on PATH or the
    // guard refuses it.
    static QString resolve(const QString &program);

    // Runs the program, waits up to timeoutMs for it to end, and kills it
    // there. Standard input is empty; standard error is dropped.
    static Result run(const Command &command, int timeoutMs);

    // Like run(), but a program still running after timeoutMs is left alone:
    // the result is StillRunning and lateEnd is called in the calling thread
    // (which needs an event loop) once it ends. Its QProcess lives until then.
    static Result runLeavingRunning(const Command &command, int timeoutMs, LateEnd lateEnd);

    // Runs the commands one after the other, each after the previous one has
    // ended, in a thread of their own; returns at once.
    static void runInBackground(const QList<Command> &commands, int timeoutMsEach);

    // Installs the guard (an empty one allows every path).
    static void setGuard(Guard guard);
};

#endif // EXTERNALPROGRAM_H
