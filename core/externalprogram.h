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
// Each run starts its own process (fork and exec) and watches it from the
// calling thread; runs from several threads don't wait for each other. Only
// the process of the run is ever waited for or signalled: no handler for
// SIGCHLD is installed, so other code may start and reap processes of its
// own.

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

    // Like run(), with a limit for each wait: up to startTimeoutMs for the
    // program to start, then up to endTimeoutMs from its start for it to
    // end. A program still running then is left alone: the result is
    // StillRunning, and lateEnd is called in the calling thread (which needs
    // an event loop) once it ends, with all that it wrote.
    static Result runLeavingRunning(const Command &command, int startTimeoutMs, int endTimeoutMs,
                                    LateEnd lateEnd);

    // Runs the commands one after the other, each after the previous one has
    // ended, in a thread of their own; returns at once.
    static void runInBackground(const QList<Command> &commands, int timeoutMsEach);

    // Installs the guard (an empty one allows every path).
    static void setGuard(Guard guard);

    // Called with the program's path in the new process just before it
    // becomes the program (a test makes a start slow with it). The process
    // was forked from a program with threads that may hold any lock: only
    // async-signal-safe calls.
    using BeforeExec = void (*)(const char *path);
    static void setBeforeExec(BeforeExec hook);
};

#endif // EXTERNALPROGRAM_H
