#ifndef CLOCKANDTIMER_H
#define CLOCKANDTIMER_H

// The timer engine: once a second it scans the control timers of the
// settings store. A weekly timer switches its devices once in its minute on
// its week days; a dated timer switches them once in its minute on its day
// and is removed once that minute has passed or its day lies behind. Removing
// a meeting's start timer also removes the first meeting. Devices are
// switched through ChangeItemState::SetItemState, exactly as a touch does.
//
// Threads: GUI thread only. Each store access takes the store's lock by
// itself; a scan holds no lock across timers.

#include "core/readwriteconfig.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class ChangeItemState;
class QTimer;

class ClockAndTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    using Clock = std::function<QDateTime()>;

    // The engine, created on the first call. Its construction makes the
    // process's first two controllers, and with the first of them the panel
    // core's singletons.
    static ClockAndTimer *GetInstance();

    // Runs the 1000 ms tick; the first scan comes one interval later.
    void start();

    // Where a scan reads the local date and time (the system clock unless set).
    void setClock(Clock clock);

    // One scan of the timer list.
    void doTimerWork();

    // The store's comparisons: compareTime (a, b) is 0 when a is later than
    // b, 1 in the same minute, 2 when a is earlier.
    static int compareString(const QString &a, const QString &b);
    static int compareTime(const QString &a, const QString &b);

signals:
    // An expired dated timer was found at this index.
    void sigDeleteWork(int index, t_timer timer);
    // The meeting list lost its first meeting.
    void sigUpDataMeetingList();

public slots:
    void ShowTime();
    // Removes the timer at index; a meeting's start timer takes the first
    // meeting with it.
    void doDeleteWork(int index, t_timer timer);

private:
    ClockAndTimer();

    // Fires the timer once in its minute (executed marks it) and clears the
    // mark outside it; writes the timer back when the mark changes.
    void runInMinute(int index, t_timer timer, int compared);

    static ClockAndTimer *m_CTimer;

    ReadWriteConfig *mConfig;
    ChangeItemState *mItemState;
    QTimer *mTick;
    // Only relays sigUpDataMeetingList as its upDataMeetingListSignal.
    ChangeItemState *mRelayItemState;
    Clock mClock;
};

#endif // CLOCKANDTIMER_H
