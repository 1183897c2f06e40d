#ifndef FAKEPROGRAMS_H
#define FAKEPROGRAMS_H

// Fake platform programs for a test: a temporary folder put first on PATH,
// holding one stand-in program under each name the test installs (wpa_cli,
// dhcpcd, date, hwclock, sync, VNupdate, netsh...). Every start is recorded
// with its exact argv; what a fake prints and how it ends is set by rules
// that the test writes, matched against its arguments.
//
// While the object lives, ExternalProgram runs nothing outside the folder:
// a program that resolves anywhere else (the machine's real date or hwclock)
// is refused, counts as a program that can't be started, and is listed by
// refused(). Tests run as root, so this keeps the machine's clock safe.
//
// One object at a time per process. Make it in the test's main thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FakePrograms
{
public:
    FakePrograms();
    ~FakePrograms();
    FakePrograms(const FakePrograms &) = delete;
    FakePrograms &operator=(const FakePrograms &) = delete;

    bool isValid() const { return mDir.isValid(); }
    QString dir() const { return mDir.path(); }
    QString path(const QString &name) const;

    // Puts fakes of these names into the folder. A fake without rules
    // prints nothing and exits 0.
    void install(const QStringList &names);
    // Takes the fake away: its name no longer resolves in the folder.
    void uninstall(const QString &name);

    // Rules: argsPattern is an fnmatch() pattern over the fake's arguments
    // joined by single blanks ("-iwlan0 set_network * psk *"); the rule
    // added last that matches decides.
    // Print out and exit with exitCode.
    void answer(const QString &name, const QString &argsPattern, const QByteArray &out,
                int exitCode = 0);
    // Print the number first, first + 1, ... on successive calls.
    void count(const QString &name, const QString &argsPattern, int first);
    // Print out, then wait until release(name) before exiting with exitCode:
    // a program that hangs until the test lets it go.
    void block(const QString &name, const QString &argsPattern, const QByteArray &out = {},
               int exitCode = 0);
    void release(const QString &name);
    // Print out, then die by a signal.
    void crash(const QString &name, const QString &argsPattern, const QByteArray &out = {});
    // Print the numbers of the descriptors the fake was started with, one a
    // line in ascending order (any at 1023 or above shows as 1023).
    void descriptors(const QString &name, const QString &argsPattern);
    // Drops every rule of the fake.
    void clearRules(const QString &name);

    struct Call
    {
        qint64 pid = 0;
        QStringList argv; // argv[0] is the program's name
    };
    // Every start so far, in order.
    QList<Call> calls() const;
    // The argv lists of the starts so far (of one program when name is
    // given), in order.
    QList<QStringList> argvs(const QString &name = QString()) const;
    // Waits (running the event loop) until at least count starts are
    // recorded.
    bool waitForCalls(int count, int timeoutMs = 20000) const;
    void clearCalls();
    // True when the process of a recorded call has ended and been reaped
    // (a fake killed at its time limit).
    static bool isGone(qint64 pid);

    // Paths that the guard refused since the object was made.
    QStringList refused() const;
    // Names of the fakes started from the application's main thread (the
    // GUI thread), in order, since the object was made or clearCalls().
    QStringList mainThreadStarts() const;

private:
    void addRule(const QString &name, const char *action, int exitCode, const QString &argsPattern,
                 const QByteArray &out);

    QTemporaryDir mDir;
    QByteArray mPreviousPath;
};

#endif // FAKEPROGRAMS_H
