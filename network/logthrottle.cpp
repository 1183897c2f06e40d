/*
 * Lets a limited number of log entries per kind and window through and sums the events of the rest
 * into one count line. log() first closes the windows that are over, then writes or counts.
 * Counting arms one timer shared by all kinds, whose flush() closes what has ended and arms it
 * again for windows still holding a count.
 */
#include "network/logthrottle.h"

#include <limits>

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

LogThrottle::LogThrottle(int linesPerWindow, int windowMs)
    : mLinesPerWindow(linesPerWindow)
    , mWindowMs(windowMs)
{
    mClock.start();
}

LogThrottle::~LogThrottle()
{
    if (!mTimer)
        return;
    if (mTimer->thread() == QThread::currentThread())
        delete mTimer;
    else
        mTimer->deleteLater();
}

LogThrottle &LogThrottle::instance()
{
    static LogThrottle *const throttle = new LogThrottle;
    return *throttle;
}

const char *LogThrottle::kindName(Kind kind)
{
    switch (kind) {
    case DroppedMqttMessages:
        return "dropped MQTT messages";
    case RefusedJsonBodies:
        return "refused JSON bodies";
    case RefusedLanClients:
        return "refused LAN clients";
    case ResendRequests:
        return "resend requests";
    case KindCount:
        break;
    }
    return "";
}

void LogThrottle::log(Kind kind, const QString &line, int events)
{
    log(kind, QStringList{line}, events);
}

void LogThrottle::log(Kind kind, const QStringList &lines, int events)
{
    QMutexLocker locker(&mLock);
    const qint64 now = mClock.elapsed();
    // Runs before the window is used, because it resets a window that is over; the old count is
    // thus written ahead of the new line.
    closeEnded(now);
    Window &window = mWindows[kind];
    if (!window.open) {
        window.open = true;
        window.startMs = now;
    }
    if (window.written < mLinesPerWindow) {
        ++window.written;
        for (const QString &line : lines)
            qDebug().noquote() << line;
        return;
    }
    if (events > 0) {
        window.left += events;
        // With the default window, a first line at 5000 ms makes the count due at 6000 ms, however
        // late the surplus lines come.
        armTimer(window.startMs + mWindowMs);
    }
}

void LogThrottle::flush()
{
    QMutexLocker locker(&mLock);
    const qint64 now = mClock.elapsed();
    // Cleared first, or armTimer() would take the fired timer for a pending one and refuse the
    // later due times below.
    mDueMs = -1;
    closeEnded(now);
    for (const Window &window : mWindows) {
        if (window.open && window.left > 0)
            armTimer(window.startMs + mWindowMs);
    }
}

void LogThrottle::restart()
{
    QMutexLocker locker(&mLock);
    // Every window as if its second were over.
    closeEnded(std::numeric_limits<qint64>::max() / 2);
    mDueMs = -1;
}

void LogThrottle::closeEnded(qint64 nowMs)
{
    for (int kind = 0; kind < KindCount; ++kind) {
        Window &window = mWindows[kind];
        // A window opened at 5000 ms is still open at 5999 and closes at 6000.
        if (!window.open || nowMs - window.startMs < mWindowMs)
            continue;
        if (window.left > 0) {
            qDebug().noquote() << QStringLiteral("%1 more %2, not logged one by one")
                                          .arg(window.left)
                                          .arg(QLatin1String(kindName(Kind(kind))));
        }
        window = Window();
    }
}

void LogThrottle::armTimer(qint64 dueMs)
{
    // An earlier due time is enough: if 6000 is armed and 6400 is asked for, flush() at 6000 arms
    // the timer for 6400.
    if (mDueMs >= 0 && mDueMs <= dueMs)
        return;
    // Without an application object the next line of any kind writes it.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (!mTimer) {
        mTimer = new QTimer;
        mTimer->setSingleShot(true);
        mTimer->setTimerType(Qt::PreciseTimer);
        // With the timer as context, flush() runs in the timer's thread, not in the one that
        // logged.
        QObject::connect(mTimer, &QTimer::timeout, mTimer, [this] { flush(); });
        mTimer->moveToThread(app->thread());
    }
    mDueMs = dueMs;
    // Started where it lives, as late as the call gets there.
    QTimer *const timer = mTimer;
    // The wait is worked out when the call runs: due at 6000 and run at 5350 gives 650 ms, and a
    // time already past gives 0.
    QMetaObject::invokeMethod(
            timer,
            [this, timer, dueMs] { timer->start(int(qMax<qint64>(0, dueMs - mClock.elapsed()))); },
            Qt::QueuedConnection);
}
