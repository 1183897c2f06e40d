#include "core/clockandtimer.h"

#include "core/changeitemstate.h"

#include <QDate>
#include <QDebug>
#include <QTimer>

namespace {

const int kWeeklyTimer = 0;
const int kDatedTimer = 1;
const char kStartMeeting[] = "start_meeting";
const char kDateFormat[] = "yyyy-MM-dd";
const char kMinuteFormat[] = "hh:mm";

// compareTime's answers.
const int kLater = 0;
const int kSameMinute = 1;

} // namespace

ClockAndTimer *ClockAndTimer::m_CTimer = nullptr;

ClockAndTimer *ClockAndTimer::GetInstance()
{
    if (m_CTimer == nullptr)
        m_CTimer = new ClockAndTimer;
    return m_CTimer;
}

ClockAndTimer::ClockAndTimer()
    : mClock([] { return QDateTime::currentDateTime(); })
{
    qDebug() << "Enter myTimer";
    mConfig = ReadWriteConfig::GetInstance();
    mItemState = new ChangeItemState;
    mTick = new QTimer(this);
    connect(mTick, &QTimer::timeout, this, &ClockAndTimer::ShowTime);
    qRegisterMetaType<t_timer>("t_timer");
    // Same thread: the removal runs inside the emission, before the scan
    // that found it returns.
    connect(this, &ClockAndTimer::sigDeleteWork, this, &ClockAndTimer::doDeleteWork);
    mRelayItemState = new ChangeItemState;
    connect(this, &ClockAndTimer::sigUpDataMeetingList, mRelayItemState,
            &ChangeItemState::upDataMeetingListSignal);
}

void ClockAndTimer::start()
{
    mTick->start(kTickMs);
}

void ClockAndTimer::setClock(Clock clock)
{
    mClock = std::move(clock);
}

void ClockAndTimer::ShowTime()
{
    doTimerWork();
}

int ClockAndTimer::compareString(const QString &a, const QString &b)
{
    return ReadWriteConfig::compareString(a, b);
}

int ClockAndTimer::compareTime(const QString &a, const QString &b)
{
    return ReadWriteConfig::compareTime(a, b);
}

void ClockAndTimer::runInMinute(int index, t_timer timer, int compared)
{
    if (compared == kSameMinute) {
        if (timer.executed)
            return; // fired in this minute already
        timer.executed = true;
        mConfig->setControlTimer(index, timer);
        for (const t_timerdevice &action : timer.devices)
            mItemState->SetItemState(action.itemid, action.status);
    } else if (timer.executed) {
        timer.executed = false;
        mConfig->setControlTimer(index, timer);
    }
}

void ClockAndTimer::doTimerWork()
{
    const QDateTime now = mClock();
    const QString nowMinute = now.time().toString(QLatin1String(kMinuteFormat));
    const QString day = QString::number(now.date().dayOfWeek()); // "1" Monday .. "7" Sunday
    const QDate today = now.date();

    const int count = mConfig->getControlTimerCount();
    for (int i = 0; i < count; ++i) {
        const t_timer timer = mConfig->getControlTimer(i);
        if (!timer.onoff)
            continue;

        if (timer.type == kWeeklyTimer) {
            if (!timer.week.contains(day))
                continue;
            runInMinute(i, timer, compareTime(timer.time, nowMinute));
            continue;
        }
        if (timer.type != kDatedTimer)
            continue;

        // A dated timer without a date (every one of a file from before
        // dates were kept, or one a page made) has no day to fire on: it is
        // never fired nor removed, and the timers behind it still get their
        // turn.
        if (timer.date.isEmpty())
            continue;
        const QDate date = QDate::fromString(timer.date, QLatin1String(kDateFormat));
        const qint64 days = date.isValid() ? today.daysTo(date) : 0;
        if (days > 0)
            continue;
        if (days < 0) {
            // A removal shifts the timers behind it: one per scan.
            emit sigDeleteWork(i, timer);
            return;
        }
        const int compared = compareTime(timer.time, nowMinute);
        if (compared == kSameMinute) {
            runInMinute(i, timer, compared);
        } else if (compared != kLater) {
            emit sigDeleteWork(i, timer);
            return;
        }
    }
}

void ClockAndTimer::doDeleteWork(int index, t_timer timer)
{
    mConfig->deleteControlTimer(index);
    if (timer.name == QLatin1String(kStartMeeting)) {
        mConfig->deleteMeeting(0);
        emit sigUpDataMeetingList();
    }
}
