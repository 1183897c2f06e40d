// The timer engine over the real registry and the pseudo-terminal bus: timers
// are made through ItemState as the timer and meeting pages make them, the
// scan reads an injected clock, and the actions of a firing timer leave as
// relay frames on the line.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "core/clockandtimer.h"
#include "core/readwriteconfig.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

// Values of the timer type that AddTimer stores. The engine acts on these two;
// timerOfAnotherTypeIsSkipped shows that 2 and -1 neither fire nor get removed.
const int kWeekly = 0;
const int kDated = 1;

// Wednesday 15 May 2024, and the days around it.
const QDate kWednesday(2024, 5, 15);

// The time must carry its seconds: "07:30" alone does not match the format, and QDateTime would
// then quietly fall back to midnight. Callers holding a stored hh:mm time append ":00" or ":59".
QDateTime at(const QDate &day, const QString &time)
{
    return QDateTime(day, QTime::fromString(time, "hh:mm:ss"));
}

// The date form a dated timer is stored with. Text the engine cannot read as a date counts as
// today, so a test that needs another day has to go through this form.
QString dateText(const QDate &day)
{
    return day.toString("yyyy-MM-dd");
}

// Board 5 relay 1, board 5 relay 2, board 6 relay 1.
const char kLightA[] = "0x0101";
const char kLightB[] = "0x0102";
const char kLightC[] = "0x0103";

} // namespace

// The engine and the settings store are singletons, so timers, meetings and marks outlive a test
// function; init() empties them before the next one. Most tests go the same way: addTimer() fills
// the store, scanAt() moves the clock and runs one scan, and the outcome is read from the log, the
// store or the bus peer.
class ClockAndTimerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void weeklyTimerFiresOnItsWeekDays_data();
    void weeklyTimerFiresOnItsWeekDays();
    void weeklyTimerFiresOnceInItsMinuteThenRearms();
    void disabledTimerNeverFiresNorChangesItsMark();
    void datedTimerFiresOnceThenGoesAfterItsMinute();
    void datedTimerByItsDay_data();
    void datedTimerByItsDay();
    void timersPastThe32BitClock_data();
    void timersPastThe32BitClock();
    void datelessDatedTimerIsSkippedAndLaterTimersStillFire();
    void timerOfAnotherTypeIsSkipped();
    void oneRemovalPerScanAndTheScanStopsThere();
    void meetingTimerRemoval_data();
    void meetingTimerRemoval();
    void removalKeepsTheCurrentTimerIndexOnItsTimer_data();
    void removalKeepsTheCurrentTimerIndexOnItsTimer();
    void bookedMeetingSwitchesItsDevicesOnAndOff();
    void timerOrMeetingTheFileCannotHoldIsRefusedAndTheRestStillFires();
    void compareTimeIsTheStoresComparison();
    // Last: once started, the tick scans whenever the event loop runs.
    void tickScansOnceASecond();

private:
    // Appends a timer behind those already stored, then attaches the actions as (item id, state)
    // pairs; a firing timer carries them out in this order. The returned index holds until a scan
    // removes a timer in front of it.
    int addTimer(int type, const QString &date, const QString &time, const QString &week,
                 bool onoff, const QList<QPair<QString, int>> &actions,
                 const QString &name = QStringLiteral("clock"))
    {
        const int index = mItems->AddTimer(mItems->GetTimerTotalCount(), type, 0, name, date,
                                           time, week, onoff);
        for (const auto &action : actions)
            mItems->AddTimerDevice(index, 0, action.first, action.second, 8, 0);
        return index;
    }
    // Runs exactly one scan, in this thread and before returning. Until the last test starts the
    // tick nothing else scans, so the tests can count what a single scan did.
    void scanAt(const QDateTime &when)
    {
        mNow = when;
        mEngine->doTimerWork();
    }
    // The controller calls the engine made, in order.
    QStringList fired() const
    {
        // What follows the prefix is the item id and the state, such as "0x0101 1". The log is
        // cleared in init(), so the list grows over the scans of one test and later checks count
        // the earlier firings too.
        QStringList calls;
        for (const QString &line : mLog->lines()) {
            if (line.startsWith("SetItemState running..."))
                calls << line.mid(int(qstrlen("SetItemState running...")));
        }
        return calls;
    }
    QStringList timerNames()
    {
        QStringList names;
        for (int i = 0; i < mItems->GetTimerTotalCount(); ++i)
            names << mItems->GetTimerName(i);
        return names;
    }
    // Reads the mark straight from the store. It is set when the timer fires and cleared by a scan
    // outside the timer's minute, which is what limits a weekly timer to one firing per minute.
    bool executed(int index) const
    {
        return ReadWriteConfig::GetInstance()->getControlTimer(index).executed;
    }
    // Waits up to 5 seconds for the frames, counted since init() cleared the peer, so a second
    // call in the same test also returns the earlier ones. A timeout gives an empty list; callers
    // compare the size before they index into it.
    QList<RelayCommand> commandsOnTheLine(int count)
    {
        if (!mPeer.waitForFrames(count, 5000))
            return {};
        return relayCommands(mPeer.frames());
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    // Not owned: it points to the singleton.
    ClockAndTimer *mEngine = nullptr;
    std::unique_ptr<ChangeItemState> mItems;
    // The time the engine sees. The clock set in initTestCase() reads this member at each call, so
    // assigning it is enough to move the engine's time.
    QDateTime mNow;
};

void ClockAndTimerTest::initTestCase()
{
    // The capture has to exist before the engine is fetched, since the line checked below is
    // logged on the way.
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);

    mEngine = ClockAndTimer::GetInstance();
    QVERIFY(mLog->contains("Enter myTimer"));
    // The engine outlives single tests and keeps this function, which refers to the test object;
    // the clock therefore stays tied to mNow for the whole run.
    mEngine->setClock([this] { return mNow; });
    mItems = std::make_unique<ChangeItemState>();

    // The last argument ties an item id to its place on the bus: 0x0101 is relay 1 of board 5. The
    // frames expected by the tests follow from these three lines.
    mItems->InitDeviceClass("hall", 1, "hall", 1, kLightA, "", 8, "relay:0x05;index:0x01");
    mItems->InitDeviceClass("desk", 2, "study", 1, kLightB, "", 8, "relay:0x05;index:0x02");
    mItems->InitDeviceClass("porch", 3, "door", 1, kLightC, "", 8, "relay:0x06;index:0x01");
    mItems->CreateDevicesClass();
    // The meeting device: the hall light's on state.
    mItems->InitDevicesList("hall", 0, 0, "on", kLightA, 1, 8);
    // The bus starts once the devices are registered, so the actions of the first firing timer
    // already find their boards.
    QVERIFY(startBusOn(mPeer));
}

void ClockAndTimerTest::init()
{
    ReadWriteConfig *store = ReadWriteConfig::GetInstance();
    // Deletes at index 0 until the list is empty, since the remaining entries move down after each
    // removal.
    while (store->getControlTimerCount() > 0)
        store->deleteControlTimer(0);
    while (store->getMeetingCount() > 0)
        store->deleteMeeting(0);
    // Frames of the previous test may still be queued or on their way. The queue has to run dry,
    // and the short wait lets the last bytes arrive, before the peer is cleared; otherwise they
    // would count as frames of the next test.
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    mPeer.clear();
    // Cleared last, so that nothing logged during the clean-up shows up in fired().
    mLog->clear();
}

void ClockAndTimerTest::weeklyTimerFiresOnItsWeekDays_data()
{
    // Days count from Monday as 1, so "1:3:5" is Monday, Wednesday and Friday. Offset -2 from
    // Wednesday 15 May gives Monday the 13th, which fires; offset 4 gives Sunday the 19th, which
    // does not.
    QTest::addColumn<int>("dayOffset"); // from Wednesday
    QTest::addColumn<bool>("fires");
    QTest::newRow("Monday") << -2 << true;
    QTest::newRow("Tuesday") << -1 << false;
    QTest::newRow("Wednesday") << 0 << true;
    QTest::newRow("Thursday") << 1 << false;
    QTest::newRow("Friday") << 2 << true;
    QTest::newRow("Saturday") << 3 << false;
    QTest::newRow("Sunday") << 4 << false;
}

void ClockAndTimerTest::weeklyTimerFiresOnItsWeekDays()
{
    QFETCH(int, dayOffset);
    QFETCH(bool, fires);
    addTimer(kWeekly, "", "07:30", "1:3:5", true, {{kLightA, 1}});
    // Ten seconds into the minute: a scan need not hit second 0 for the timer to fire.
    scanAt(at(kWednesday.addDays(dayOffset), "07:30:10"));
    QCOMPARE(fired(), fires ? QStringList{"0x0101 1"} : QStringList{});
    QCOMPARE(executed(0), fires);
}

// Follows the mark through a whole cycle: clear before the minute, set by the firing, holding back
// further scans in that minute, and cleared again by the first scan after it.
void ClockAndTimerTest::weeklyTimerFiresOnceInItsMinuteThenRearms()
{
    addTimer(kWeekly, "", "07:30", "1:3:5", true, {{kLightA, 1}, {kLightC, 0}});

    scanAt(at(kWednesday, "07:29:59"));
    QVERIFY(fired().isEmpty());
    QVERIFY(!executed(0));

    scanAt(at(kWednesday, "07:30:00"));
    QCOMPARE(fired(), (QStringList{"0x0101 1", "0x0103 0"}));
    QVERIFY(executed(0));
    const QList<RelayCommand> sent = commandsOnTheLine(2);
    QCOMPARE(sent.size(), 2);
    // The leading 0x01 is the panel id set in initTestCase(). The two actions leave in the order
    // they were attached: board 5 relay 1 on, then board 6 relay 1 off.
    QCOMPARE(sent.at(0), relayCommand(0x01, 0x05, 0x01, 0x01));
    QCOMPARE(sent.at(1), relayCommand(0x01, 0x06, 0x01, 0x00));

    for (const char *second : {"07:30:01", "07:30:30", "07:30:59"})
        scanAt(at(kWednesday, second));
    QCOMPARE(fired().size(), 2);

    // The first scan after the minute clears the mark without firing. Without this step the timer
    // would stay silent on Friday.
    scanAt(at(kWednesday, "07:31:00"));
    QVERIFY(!executed(0));
    QCOMPARE(fired().size(), 2);

    // The next week day fires again.
    scanAt(at(kWednesday.addDays(2), "07:30:40"));
    // Two firings with two actions each make four calls. The timer itself stays, unlike a dated
    // one.
    QCOMPARE(fired().size(), 4);
    QCOMPARE(mItems->GetTimerTotalCount(), 1);
}

void ClockAndTimerTest::disabledTimerNeverFiresNorChangesItsMark()
{
    // Goes to the store directly because AddTimer has no parameter for the mark, and this test
    // needs a disabled timer that is already marked.
    ReadWriteConfig *store = ReadWriteConfig::GetInstance();
    t_timer marked;
    marked.type = kWeekly;
    marked.time = "07:30";
    marked.week = "1:3:5";
    marked.onoff = false;
    marked.executed = true;
    marked.devices << t_timerdevice{0, kLightA, 1, 8, 0};
    store->addControlTimer(marked);
    addTimer(kWeekly, "", "07:30", "1:3:5", false, {{kLightB, 1}});
    // A disabled dated timer whose day is long past stays as well.
    addTimer(kDated, dateText(kWednesday.addDays(-3)), "07:30", "", false, {{kLightC, 1}});

    // On an enabled timer 07:31 would clear the mark and the second 07:30 would fire again. Here
    // the marked timer must stay marked and the unmarked one unmarked.
    for (const char *time : {"07:30:00", "07:31:00", "07:30:00"})
        scanAt(at(kWednesday, time));
    QVERIFY(fired().isEmpty());
    QVERIFY(executed(0));
    QVERIFY(!executed(1));
    QCOMPARE(mItems->GetTimerTotalCount(), 3);
}

// A dated timer that has fired is kept, marked, to the end of its minute; the scan at 10:00:30
// finds the mark and does not repeat the action. The first scan past the minute removes it.
void ClockAndTimerTest::datedTimerFiresOnceThenGoesAfterItsMinute()
{
    addTimer(kDated, dateText(kWednesday), "10:00", "", true, {{kLightB, 1}});

    scanAt(at(kWednesday, "09:59:59"));
    QVERIFY(fired().isEmpty());
    scanAt(at(kWednesday, "10:00:00"));
    scanAt(at(kWednesday, "10:00:30"));
    QCOMPARE(fired(), QStringList{"0x0102 1"});
    QCOMPARE(mItems->GetTimerTotalCount(), 1);
    const QList<RelayCommand> sent = commandsOnTheLine(1);
    // Relay 2 switched on goes out with the state 0x02, not 0x01, so the state byte depends on the
    // relay as well as on on or off.
    QCOMPARE(sent, QList<RelayCommand>{relayCommand(0x01, 0x05, 0x02, 0x02)});

    scanAt(at(kWednesday, "10:01:00"));
    QCOMPARE(mItems->GetTimerTotalCount(), 0);
    QCOMPARE(fired().size(), 1);
}

void ClockAndTimerTest::datedTimerByItsDay_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("now"); // time of day on Wednesday
    QTest::addColumn<bool>("fires");
    QTest::addColumn<bool>("kept");
    const QString tomorrow = dateText(kWednesday.addDays(1));
    const QString yesterday = dateText(kWednesday.addDays(-1));
    // The day decides before the time of day does. Tomorrow's 10:00 timer survives a scan at 23:59
    // today, and yesterday's is removed at 00:00 although 10:00 has not come yet.
    QTest::newRow("tomorrow in its minute") << tomorrow << "10:00:00" << false << true;
    QTest::newRow("tomorrow after its minute") << tomorrow << "23:59:00" << false << true;
    QTest::newRow("yesterday in its minute") << yesterday << "10:00:00" << false << false;
    QTest::newRow("yesterday before its minute") << yesterday << "00:00:00" << false << false;
    QTest::newRow("later today") << dateText(kWednesday) << "09:00:00" << false << true;
    // A date that is no date counts as today.
    QTest::newRow("invalid date in its minute") << "2024-13-45" << "10:00:20" << true << true;
    // Counted as today, 10:00 is already past at 10:05, so the timer goes without having fired.
    QTest::newRow("invalid date after its minute") << "someday" << "10:05:00" << false << false;
    // The text names the Wednesday itself, so this row holds whether the date is read or counted
    // as today.
    QTest::newRow("other date form in its minute") << "15.05.2024" << "10:00:00" << true << true;
}

void ClockAndTimerTest::datedTimerByItsDay()
{
    QFETCH(QString, date);
    QFETCH(QString, now);
    QFETCH(bool, fires);
    QFETCH(bool, kept);
    addTimer(kDated, date, "10:00", "", true, {{kLightA, 1}});
    scanAt(at(kWednesday, now));
    QCOMPARE(fired(), fires ? QStringList{"0x0101 1"} : QStringList{});
    // Firing and removal are separate: a timer that fires in this scan is still there afterwards,
    // because its minute has not ended.
    QCOMPARE(mItems->GetTimerTotalCount(), kept ? 1 : 0);
}

// The panel's CPU keeps time_t in 32 bits, which end on 2038-01-19 03:14:07
// UTC; the timers keep working up to the end of the calendar's years.
void ClockAndTimerTest::timersPastThe32BitClock_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("type");
    QTest::newRow("dated, the minute 32-bit time ends in") << QDate(2038, 1, 19) << "03:14" << kDated;
    QTest::newRow("dated, 2039") << QDate(2039, 6, 1) << "08:05" << kDated;
    // The scan 60 seconds later falls on 2041-01-01 00:00:00, so the removal has to work across a
    // change of day and year, where the time of day alone would look earlier than 23:59.
    QTest::newRow("dated, last minute of 2040") << QDate(2040, 12, 31) << "23:59" << kDated;
    QTest::newRow("weekly, leap day 2040 (Wednesday)") << QDate(2040, 2, 29) << "10:00" << kWeekly;
}

void ClockAndTimerTest::timersPastThe32BitClock()
{
    QFETCH(QDate, day);
    QFETCH(QString, time);
    QFETCH(int, type);
    const bool dated = type == kDated;
    // A weekly timer gets no date and the week day "3"; the day in its row is a Wednesday, and the
    // day before it is not in the list.
    addTimer(type, dated ? dateText(day) : QString(), time, dated ? "" : "3", true,
             {{kLightA, 1}});

    // Two near misses: the right minute one day early, then the right day one second early. For
    // 03:14 the second scan is at 03:13:59.
    scanAt(at(day.addDays(-1), time + ":00"));
    scanAt(at(day, time + ":00").addSecs(-1));
    QVERIFY(fired().isEmpty());
    scanAt(at(day, time + ":00"));
    scanAt(at(day, time + ":59"));
    QCOMPARE(fired(), QStringList{"0x0101 1"});
    scanAt(at(day, time + ":00").addSecs(60));
    QCOMPARE(mItems->GetTimerTotalCount(), dated ? 0 : 1);
    QCOMPARE(fired().size(), 1);
}

// An empty date is not treated like an unreadable one: "someday" counts as today, while an empty
// date makes the scan pass over the timer, neither firing nor removing it. It stands first in the
// list to show that the scan goes on behind it.
void ClockAndTimerTest::datelessDatedTimerIsSkippedAndLaterTimersStillFire()
{
    addTimer(kDated, "", "10:00", "", true, {{kLightA, 1}});
    addTimer(kWeekly, "", "10:00", "3", true, {{kLightB, 1}});
    addTimer(kDated, dateText(kWednesday), "10:00", "", true, {{kLightC, 1}});

    scanAt(at(kWednesday, "10:00:00"));
    QCOMPARE(fired(), (QStringList{"0x0102 1", "0x0103 1"}));
    scanAt(at(kWednesday, "10:01:00"));
    // The dated timer of today has gone; the dateless one stays, unfired.
    QCOMPARE(mItems->GetTimerTotalCount(), 2);
    QCOMPARE(mItems->GetTimerType(0), kDated);
    QCOMPARE(mItems->GetTimerType(1), kWeekly);
    QCOMPARE(fired().size(), 2);
}

// Type 2 has a past date and type -1 is due now, so treating either as dated or weekly would
// remove or fire it. The weekly timer behind them shows that the scan carries on.
void ClockAndTimerTest::timerOfAnotherTypeIsSkipped()
{
    addTimer(2, dateText(kWednesday.addDays(-1)), "10:00", "1:2:3:4:5:6:7", true, {{kLightA, 1}});
    addTimer(-1, dateText(kWednesday), "10:00", "3", true, {{kLightB, 1}});
    addTimer(kWeekly, "", "10:00", "3", true, {{kLightC, 1}});
    scanAt(at(kWednesday, "10:00:00"));
    scanAt(at(kWednesday, "10:02:00"));
    QCOMPARE(fired(), QStringList{"0x0103 1"});
    QCOMPARE(mItems->GetTimerTotalCount(), 3);
}

// A removal shifts the indexes behind it, and the scan ends there instead of going on. At 08:00:00
// "first" fires and "expired one" goes; at 08:00:01 "behind" fires and "expired two" goes; at
// 08:00:02 nothing is left to do. A due timer is thus late by one scan for an expired one in front
// of it.
void ClockAndTimerTest::oneRemovalPerScanAndTheScanStopsThere()
{
    const QString yesterday = dateText(kWednesday.addDays(-1));
    addTimer(kWeekly, "", "08:00", "3", true, {{kLightA, 1}}, "first");
    addTimer(kWeekly, "", "09:00", "3", true, {{kLightA, 0}}, "second");
    addTimer(kDated, yesterday, "10:00", "", true, {{kLightB, 1}}, "expired one");
    addTimer(kWeekly, "", "08:00", "3", true, {{kLightC, 1}}, "behind");
    addTimer(kWeekly, "", "12:00", "3", true, {{kLightC, 0}}, "later");
    addTimer(kDated, yesterday, "07:00", "", true, {{kLightB, 0}}, "expired two");

    scanAt(at(kWednesday, "08:00:00"));
    QCOMPARE(timerNames(), (QStringList{"first", "second", "behind", "later", "expired two"}));
    // The scan ended at the removal: the timer behind it waits for the next.
    QCOMPARE(fired(), QStringList{"0x0101 1"});

    scanAt(at(kWednesday, "08:00:01"));
    QCOMPARE(timerNames(), (QStringList{"first", "second", "behind", "later"}));
    QCOMPARE(fired(), (QStringList{"0x0101 1", "0x0103 1"}));

    scanAt(at(kWednesday, "08:00:02"));
    QCOMPARE(mItems->GetTimerTotalCount(), 4);
    QCOMPARE(fired().size(), 2);
}

void ClockAndTimerTest::meetingTimerRemoval_data()
{
    QTest::addColumn<QString>("timerName");
    QTest::addColumn<QStringList>("themesLeft");
    QTest::addColumn<int>("emitted");
    // Removing the start timer takes the meeting with it and emits the signal. The end timer and
    // an ordinary timer leave the meetings alone.
    QTest::newRow("start of a meeting") << "start_meeting" << QStringList{"later"} << 1;
    QTest::newRow("end of a meeting") << "end_meeting" << QStringList{"first", "later"} << 0;
    QTest::newRow("clock") << "clock" << QStringList{"first", "later"} << 0;
}

void ClockAndTimerTest::meetingTimerRemoval()
{
    QFETCH(QString, timerName);
    QFETCH(QStringList, themesLeft);
    QFETCH(int, emitted);
    // The 09:00 meeting is added second, yet the list holds it in front of the 15:00 one.
    mItems->AddMeeting(0, "later", dateText(kWednesday), "15:00", "16:00", "Wu", "1234");
    mItems->AddMeeting(0, "first", dateText(kWednesday), "09:00", "10:00", "Li", "5678");
    addTimer(kDated, dateText(kWednesday), "09:00", "1:2:3:4:5:6:0", true, {}, timerName);
    QSignalSpy removed(mEngine, &ClockAndTimer::sigUpDataMeetingList);

    // The engine first scans after the timer's minute, so the timer has not fired: the meeting is
    // dropped with the timer's removal, not with its firing.
    scanAt(at(kWednesday, "09:01:00"));
    QCOMPARE(mItems->GetTimerTotalCount(), 0);
    QStringList themes;
    for (int i = 0; i < mItems->GetMeetingCount(); ++i)
        themes << mItems->GetMeetingTheme(i);
    QCOMPARE(themes, themesLeft);
    QCOMPARE(removed.count(), emitted);
}

void ClockAndTimerTest::removalKeepsTheCurrentTimerIndexOnItsTimer_data()
{
    // The expired timer stands at index 2. An index below it stays, an index above it drops by one
    // (3 becomes 2), and the index of the removed timer becomes -1, so a page does not go on
    // editing its neighbour.
    QTest::addColumn<int>("current");  // the page's timer before the scan, -1 none
    QTest::addColumn<int>("expected"); // after the expired timer at 2 is gone
    QTest::newRow("before the removed one") << 1 << 1;
    QTest::newRow("the removed one") << 2 << -1;
    QTest::newRow("behind the removed one") << 3 << 2;
    QTest::newRow("last") << 4 << 3;
    QTest::newRow("none") << -1 << -1;
}

void ClockAndTimerTest::removalKeepsTheCurrentTimerIndexOnItsTimer()
{
    QFETCH(int, current);
    QFETCH(int, expected);
    const QString yesterday = dateText(kWednesday.addDays(-1));
    addTimer(kWeekly, "", "06:00", "1", true, {}, "weekly 0");
    addTimer(kWeekly, "", "06:00", "1", true, {}, "weekly 1");
    addTimer(kDated, yesterday, "10:00", "", true, {}, "expired");
    addTimer(kWeekly, "", "06:00", "1", true, {}, "weekly 3");
    addTimer(kWeekly, "", "06:00", "1", true, {}, "weekly 4");
    mItems->SetCurTimerIndex(current);
    // Read before the scan: afterwards the same timer may stand at another index.
    const QString editedName = mItems->GetTimerName(current);
    // Two pages open, each with its own element: both hear of the removal.
    ChangeItemState otherPage;
    QSignalSpy listPage(mItems.get(), &ChangeItemState::upDataTimerListSignal);
    QSignalSpy editPage(&otherPage, &ChangeItemState::upDataTimerListSignal);

    scanAt(at(kWednesday, "08:00:00"));
    QCOMPARE(timerNames(), (QStringList{"weekly 0", "weekly 1", "weekly 3", "weekly 4"}));
    QCOMPARE(mItems->GetCurTimerIndex(), expected);
    // This element was never given an index; it reports the one set through mItems, so the current
    // index is shared between the elements.
    QCOMPARE(otherPage.GetCurTimerIndex(), expected);
    if (expected >= 0)
        QCOMPARE(mItems->GetTimerName(expected), editedName);
    QCOMPARE(listPage.count(), 1);
    QCOMPARE(editPage.count(), 1);

    // A removal outside the list changes nothing and tells nobody.
    ReadWriteConfig::GetInstance()->deleteControlTimer(4);
    ReadWriteConfig::GetInstance()->deleteControlTimer(-1);
    // Four timers are left at indexes 0 to 3, so 4 is the first index past the end.
    QCOMPARE(mItems->GetTimerTotalCount(), 4);
    QCOMPARE(mItems->GetCurTimerIndex(), expected);
    QCOMPARE(listPage.count(), 1);
    // The index is shared and outlasts this test, so it is put back to none.
    mItems->SetCurTimerIndex(-1);
}

// A booking becomes one record and two dated timers, one for the start that switches the meeting's
// devices on and one for the end that switches them off. The start timer's removal drops the
// record, so the end timer has to work without it.
void ClockAndTimerTest::bookedMeetingSwitchesItsDevicesOnAndOff()
{
    // One timer already stands, so the meeting's timers are 1 and 2.
    addTimer(kWeekly, "", "06:00", "1", true, {{kLightC, 1}});
    QSignalSpy booked(mItems.get(), &ChangeItemState::upDataMeetingListSignal);
    QCOMPARE(mItems->doAddMeetingCustomSlot("review", dateText(kWednesday), "10:00", "11:00", "Wu",
                                            "4321"),
             0);
    QCOMPARE(booked.count(), 1);
    QCOMPARE(timerNames(), (QStringList{"clock", "start_meeting", "end_meeting"}));
    QCOMPARE(mItems->GetMeetingTimerIndex(0), 1);
    // The start timer got its one device, the hall light, from the meeting device list filled in
    // initTestCase().
    QCOMPARE(mItems->GetDevicesListCount(1), 1);
    QVERIFY(!mLog->containsText("4321"));

    scanAt(at(kWednesday, "10:00:00"));
    QCOMPARE(commandsOnTheLine(1), QList<RelayCommand>{relayCommand(0x01, 0x05, 0x01, 0x01)});

    QSignalSpy removed(mEngine, &ClockAndTimer::sigUpDataMeetingList);
    scanAt(at(kWednesday, "10:01:00"));
    // With the start timer gone, the end timer moves from index 2 to 1 and stays until its own
    // minute at 11:00 has passed.
    QCOMPARE(timerNames(), (QStringList{"clock", "end_meeting"}));
    QCOMPARE(mItems->GetMeetingCount(), 0);
    QCOMPARE(removed.count(), 1);

    scanAt(at(kWednesday, "11:00:00"));
    QCOMPARE(fired(), (QStringList{"0x0101 1", "0x0101 0"}));
    // Both frames since the start of the test: the on frame of 10:00 is counted again, and the off
    // frame is the second.
    const QList<RelayCommand> sent = commandsOnTheLine(2);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1), relayCommand(0x01, 0x05, 0x01, 0x00));

    scanAt(at(kWednesday, "11:01:00"));
    QCOMPARE(timerNames(), QStringList{"clock"});
    // Still the one signal from the start timer: the end timer's removal emits none.
    QCOMPARE(removed.count(), 1);
}

void ClockAndTimerTest::timerOrMeetingTheFileCannotHoldIsRefusedAndTheRestStillFires()
{
    addTimer(kWeekly, "", "10:00", "3", true, {{kLightC, 1}});
    // U+0001 is a character that XML 1.0 does not allow, not even escaped. Storing it would make
    // the settings file unreadable, so each way in has to refuse it.
    const QString control = QString("10:00") + QChar(0x01);
    QSignalSpy booked(mItems.get(), &ChangeItemState::upDataMeetingListSignal);

    QCOMPARE(mItems->AddTimer(1, kWeekly, 0, "clock", "", control, "3", true), -1);
    mItems->SetTimerTime(0, control);
    mItems->AddTimerDevice(0, 0, control, 1, 8, 0);
    QCOMPARE(mItems->doAddMeetingCustomSlot("review", dateText(kWednesday), control, "11:00", "Wu",
                                            "4321"),
             -1);

    QCOMPARE(mLog->count("Timer refused: the settings file cannot hold its characters"), 1);
    // One for SetTimerTime and one for AddTimerDevice; both leave the stored timer as it was.
    QCOMPARE(mLog->count("Timer change refused: the settings file cannot hold its characters"), 2);
    // The meeting is refused as a whole: no record, no signal, and no timer for its valid end time
    // either.
    QCOMPARE(mLog->count("Meeting refused: the settings file cannot hold its timers' characters"),
             1);
    QCOMPARE(booked.count(), 0);
    QCOMPARE(mItems->GetMeetingCount(), 0);
    QCOMPARE(timerNames(), QStringList{"clock"});
    QCOMPARE(mItems->GetTimerTime(0), QString("10:00"));
    QCOMPARE(mItems->GetDevicesListCount(0), 1);

    scanAt(at(kWednesday, "10:00:00"));
    QCOMPARE(fired(), QStringList{"0x0103 1"});
}

void ClockAndTimerTest::compareTimeIsTheStoresComparison()
{
    // Besides plain times the pairs hold missing zeros, a missing minute part, empty parts and
    // letters. For these the test fixes no result, just that both classes give the same one.
    const QList<QPair<QString, QString>> pairs = {
        {"08:05", "08:05"}, {"08:05", "08:06"}, {"09:00", "08:59"}, {"8:5", "08:05"},
        {"10", "10:00"},    {"", ":"},          {"ab:cd", "00:00"}};
    for (const auto &p : pairs) {
        QCOMPARE(ClockAndTimer::compareTime(p.first, p.second),
                 ReadWriteConfig::compareTime(p.first, p.second));
        QCOMPARE(ClockAndTimer::compareString(p.first, p.second),
                 ReadWriteConfig::compareString(p.first, p.second));
    }
    // The results: 0 when the first time is later, 1 when they are equal, 2 when the first is
    // earlier.
    QCOMPARE(ClockAndTimer::compareTime("09:00", "08:59"), 0);
    QCOMPARE(ClockAndTimer::compareTime("08:05", "08:05"), 1);
    QCOMPARE(ClockAndTimer::compareTime("08:05", "08:06"), 2);
}

void ClockAndTimerTest::tickScansOnceASecond()
{
    addTimer(kWeekly, "", "07:30", "3", true, {{kLightB, 1}});
    // Set before start(), so the first tick already sees the timer's minute. The clock then stands
    // still, and the mark has to hold back the ticks that follow.
    mNow = at(kWednesday, "07:30:00");
    mEngine->start();
    QTRY_COMPARE_WITH_TIMEOUT(fired(), QStringList{"0x0102 1"}, 5000);
    QVERIFY(executed(0));
    mNow = at(kWednesday, "07:31:00");
    // The wait runs the event loop, which lets the tick scan at 07:31 and clear the mark; the
    // count below shows that this did not fire the timer again.
    QTRY_VERIFY_WITH_TIMEOUT(!executed(0), 5000);
    QCOMPARE(fired().size(), 1);
}

KELVARA_TEST_MAIN(ClockAndTimerTest)
#include "tst_clockandtimer.moc"
