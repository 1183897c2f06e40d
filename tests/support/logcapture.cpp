/*
 * Puts a message handler in front of the installed one and stores each message in a single list
 * for the process, which every LogCapture object reads. The first object installs the handler and
 * the last one restores the previous handler, so objects may overlap, but clear() empties the list
 * for all of them. A mutex guards the list, and a wait condition wakes waitFor() at each message.
 */
#include "logcapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>
#include <QWaitCondition>

#include <cstdio>

namespace {

struct Capture
{
    QMutex lock;
    QWaitCondition logged;
    QStringList lines;
    int users = 0;
    QtMessageHandler previous = nullptr;
};

// Never freed: threads that never stop may still log while the process ends.
Capture &capture()
{
    static Capture *const c = new Capture;
    return *c;
}

// Applied both to stored messages and to the lines looked for, so "ready\n" matches "ready".
QString stripped(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

const char *typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "QDEBUG";
    case QtInfoMsg:
        return "QINFO";
    case QtWarningMsg:
        return "QWARN";
    case QtCriticalMsg:
        return "QCRITICAL";
    case QtFatalMsg:
        return "QFATAL";
    }
    return "QLOG";
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    Capture &c = capture();
    // Copied under the lock but called after it is released, so other threads can log and read
    // lines while the message is printed.
    QtMessageHandler previous;
    {
        QMutexLocker locker(&c.lock);
        c.lines.append(stripped(msg));
        c.logged.wakeAll();
        previous = c.previous;
    }
    // Qt Test's own handler is only called from the main thread: the test
    // run ends there, and a thread that never stops could otherwise log into
    // Qt Test after it has closed its logs, which aborts the process.
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object, no thread counts as the main one and the message goes to stderr.
    const bool mainThread = app != nullptr && QThread::currentThread() == app->thread();
    if (previous && mainThread) {
        previous(type, context, msg);
    } else {
        const QByteArray text = stripped(msg).toLocal8Bit();
        fprintf(stderr, "%s (thread): %s\n", typeName(type), text.constData());
    }
}

} // namespace

LogCapture::LogCapture()
{
    Capture &c = capture();
    QMutexLocker locker(&c.lock);
    // Installing under the lock makes a message from another thread wait in handler() until
    // previous is set. A second object goes from 1 to 2 users and keeps the lines so far.
    if (c.users++ == 0) {
        c.lines.clear();
        c.previous = qInstallMessageHandler(handler);
    }
}

LogCapture::~LogCapture()
{
    Capture &c = capture();
    QMutexLocker locker(&c.lock);
    if (--c.users == 0)
        qInstallMessageHandler(c.previous);
}

QStringList LogCapture::lines() const
{
    Capture &c = capture();
    QMutexLocker locker(&c.lock);
    return c.lines;
}

int LogCapture::count(const QString &line) const
{
    return lines().count(stripped(line));
}

bool LogCapture::containsText(const QString &text) const
{
    for (const QString &line : lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

bool LogCapture::waitForInEventLoop(const QString &line, int timeoutMs, int times) const
{
    // count() takes the lock anew for each check, so it is free while events run and log.
    return QTest::qWaitFor([&] { return count(line) >= times; }, timeoutMs);
}

QStringList LogCapture::linesStartingWith(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

bool LogCapture::waitFor(const QString &line, int timeoutMs, int times) const
{
    Capture &c = capture();
    const QString wanted = stripped(line);
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&c.lock);
    // wait() gives up the lock as it goes to sleep, so no line can slip in unseen between the
    // check and the wait. The deadline covers the whole loop, however many other messages wake it.
    while (c.lines.count(wanted) < times) {
        // The wanted line may have come just as the time ran out, so it is counted once more.
        if (!c.logged.wait(&c.lock, deadline))
            return c.lines.count(wanted) >= times;
    }
    return true;
}

void LogCapture::clear()
{
    Capture &c = capture();
    QMutexLocker locker(&c.lock);
    c.lines.clear();
}
