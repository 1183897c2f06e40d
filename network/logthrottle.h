#ifndef LOGTHROTTLE_H
#define LOGTHROTTLE_H

// The log lines of refused or hostile input, kept from growing the log
// faster than the attack that causes them. Of each kind, the first ten lines
// of a second are written as they are; the rest are only counted, and once
// the second is over one line says how many there were:
//
//   "LAN clients at the limit of 32, connection refused."   (ten of these)
//   "412 more refused LAN clients, not logged one by one"
//
// A line may stand for more than one event of its kind (one line of dropped
// MQTT messages counts a burst of them); the count line adds up the events,
// so the log's totals stay whole.
//
// A kind's second begins with its first line once the second before is
// over. The count line comes with the next line of any kind or from a timer
// on the application object's thread (the GUI thread), whichever is first,
// so it is written even when the attack stops: the LAN session workers,
// which log most of these lines, have no event loop to run a timer of their
// own.
//
// Threads: every member function may be called from any thread; one lock
// guards the counts and is held while a line is written, so that a kind's
// count line stands before the next second's lines. The timer belongs to
// the application object's thread and is reached only through queued calls.

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>

class QTimer;

class LogThrottle
{
public:
    enum Kind {
        DroppedMqttMessages,
        RefusedJsonBodies,
        RefusedLanClients,
        ResendRequests,
        KindCount
    };

    static constexpr int kLinesPerWindow = 10;
    static constexpr int kWindowMs = 1000;

    LogThrottle(int linesPerWindow = kLinesPerWindow, int windowMs = kWindowMs);
    // Call it from the application object's thread, and only once nothing
    // logs through this object any more.
    ~LogThrottle();
    LogThrottle(const LogThrottle &) = delete;
    LogThrottle &operator=(const LogThrottle &) = delete;

    // The program's own, made on first use and never freed (threads that
    // never stop may log while the process ends).
    static LogThrottle &instance();

    // One line of the kind, standing for `events` events, written through
    // the program's own when the statement ends, where a plain line would
    // go to qDebug().noquote():
    //
    //   LogThrottle::line(LogThrottle::RefusedLanClients) << QStringLiteral("...");
    //
    // The pieces are joined as they are, without qDebug's spaces.
    class Line
    {
    public:
        Line(LogThrottle &throttle, Kind kind, int events)
            : mThrottle(throttle)
            , mKind(kind)
            , mEvents(events)
        {
        }
        ~Line() { mThrottle.log(mKind, mText, mEvents); }
        Line(const Line &) = delete;
        Line &operator=(const Line &) = delete;

        Line &operator<<(const QString &text)
        {
            mText += text;
            return *this;
        }
        Line &operator<<(const char *text) { return *this << QString::fromUtf8(text); }

    private:
        LogThrottle &mThrottle;
        const Kind mKind;
        const int mEvents;
        QString mText;
    };
    static Line line(Kind kind, int events = 1) { return Line(instance(), kind, events); }

    // Writes the line unless the kind has had its lines in this window; then
    // counts its events.
    void log(Kind kind, const QString &line, int events = 1);
    // The same for an event told in several lines, written together or not
    // at all; they count as one line of the kind.
    void log(Kind kind, const QStringList &lines, int events = 1);
    // Writes the count lines of the windows that are over.
    void flush();
    // Writes the count of every window that holds one, over or not, and
    // begins anew: the next line of each kind opens its window.
    void restart();

    // "refused LAN clients" and the like, as the count line names the kind.
    static const char *kindName(Kind kind);

private:
    struct Window
    {
        bool open = false;
        qint64 startMs = 0;
        int written = 0;
        qint64 left = 0; // events of the lines not written
    };

    // With the lock held.
    void closeEnded(qint64 nowMs);
    void armTimer(qint64 dueMs);

    const int mLinesPerWindow;
    const int mWindowMs;
    QMutex mLock;
    QElapsedTimer mClock;
    Window mWindows[KindCount];
    QTimer *mTimer = nullptr; // made when first needed
    qint64 mDueMs = -1;       // when the timer is to fire; -1: not armed
};

#endif // LOGTHROTTLE_H
