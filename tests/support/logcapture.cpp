#include "logcapture.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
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

QString stripped(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    Capture &c = capture();
    QtMessageHandler previous;
    {
        QMutexLocker locker(&c.lock);
        c.lines.append(stripped(msg));
        c.logged.wakeAll();
        previous = c.previous;
    }
    if (previous) {
        previous(type, context, msg);
    } else {
        const QByteArray text = msg.toLocal8Bit();
        fprintf(stderr, "%s\n", text.constData());
    }
}

} // namespace

LogCapture::LogCapture()
{
    Capture &c = capture();
    QMutexLocker locker(&c.lock);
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

bool LogCapture::waitFor(const QString &line, int timeoutMs, int times) const
{
    Capture &c = capture();
    const QString wanted = stripped(line);
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&c.lock);
    while (c.lines.count(wanted) < times) {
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
