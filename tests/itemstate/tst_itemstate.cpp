// ItemState as main.qml, the pages and the message codec use it, over the
// real registry, the settings store and the pseudo-terminal bus: the device
// layer is brought up through it, items switch on the line, remote switches
// land on the page their id names, sensor readings come back scaled, and the
// settings, meeting and timer operations reach their stores.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "core/readwriteconfig.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"
#include "ui/date.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>

namespace {

// Drives one ChangeItemState object over process-wide singletons and a pseudo-terminal peer, so a
// test can check both the state read back and the frames sent. initTestCase fills the registry and
// opens the port once; init then drains the send queue and clears frames and log before each test
// function and data row. Registry, page model, settings and timers keep their contents from one
// test to the next, so expected values depend on the set-up and on what ran earlier.
const int kLight = 8;

// Written to the work directory before the first GetInstance call. The settings test relies on
// these values: 135790 is read back unchanged, and 246810 must stay in the file until the save.
const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <properties>
    <langid>0</langid>
    <season>0x01</season>
    <customlock>0</customlock>
    <screensave>1</screensave>
    <defpwd>246810</defpwd>
    <system>135790</system>
    <deviceid>0x01</deviceid>
  </properties>
</config>
)";

} // namespace

// Qt Test runs the private slots in the order they are declared, which matters here because state
// is shared. For example, the sensor test expects 0 before the first report, and the automatic
// temperature test expects 24 before its own write.
class ItemStateTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void setItemStateSwitchesTheDeviceAndLeavesThePageAlone();
    void unknownAndOddItemIdsReadTwo_data();
    void unknownAndOddItemIdsReadTwo();
    void remoteSwitchLandsOnThePageItsIdNames_data();
    void remoteSwitchLandsOnThePageItsIdNames();
    void remoteSwitchReachesTheBusWithoutLogOrPush();
    void sceneAndGroupBuiltThroughItemState();
    void readingsScaleByDecimalPlaces_data();
    void readingsScaleByDecimalPlaces();
    void sensorReadingsComeBackScaled();
    void modbusReadersOfAnUnknownItemGiveZero();
    void autoTemperatureReachesTheRegistry();
    void operationsThatOnlyLogChangeNothing();
    void seasonSettingMakesTheSeasonCurrent();
    void settingsReachTheFileOnlyOnSave();
    void meetingBookingStopsAtTenMeetings();
    void calendarQueriesForwardToTheCalendar_data();
    void calendarQueriesForwardToTheCalendar();

private:
    // Members are destroyed in reverse order, so mItems goes first, then the log capture, then the
    // bus peer, and the work directory last.
    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
};

// Builds the fixture that the other tests share. The log capture comes first because the bring-up
// itself is checked through its log lines, and the settings are loaded before any device is
// registered.
void ItemStateTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    QVERIFY(mDir.writeFile("config.xml", kConfig));
    // As the start-up does before it makes the timer engine.
    ReadWriteConfig *config = ReadWriteConfig::GetInstance("config.xml");
    // Both results are dropped. The check below needs the panel's ID to be 1, the value of
    // deviceid in kConfig.
    config->getDeviceID();
    config->getSeason();
    QCOMPARE(getPannelDeviceID(), uchar(0x01));

    // As main.qml does while it loads, through its ItemState element.
    mItems = std::make_unique<ChangeItemState>();
    // The sensor at bus address 0x21 is read back as item 0x01, and the one at 0x22 as item 0x02.
    // sensorReadingsComeBackScaled sends its reports from these two addresses.
    mItems->InitHumitureClass(1, 0, "0x21", 1, 1);
    mItems->InitHumitureClass(2, 0, "0x22", 1, 2);
    // The relay and index values return as the second and third arguments of relayCommand. The
    // fourth equals the index for on and is 0 for off, so the desk light with index 0x02 gives
    // 0x05, 0x02, 0x02 when switched on.
    mItems->InitDeviceClass("hall", 1, "hall", 1, "0x0101", "", kLight, "relay:0x05;index:0x01");
    mItems->InitDeviceClass("desk", 2, "study", 1, "0x0102", "", kLight, "relay:0x05;index:0x02");
    mItems->InitDeviceClass("porch", 3, "door", 1, "0x0312", "", kLight, "relay:0x09;index:0x01");
    mItems->CreateHumitureClass();
    QVERIFY(mLog->contains("InitHumitureClass running...2"));
    QVERIFY(mLog->contains("CreateHumitureClass running..."));
    // Keep this after the InitDeviceClass calls and ahead of the scenes, whose steps refer to the
    // devices by their numbers 1 and 2.
    mItems->CreateDevicesClass();
    // Two rows with the same ID make one scene of two steps: step 0 switches device 1 on and step
    // 1 switches device 2 off. The scene test expects the frames in that order.
    mItems->InitSceneClass("evening", "0x0201", "gs", 1, "0", 1, "on", 0);
    mItems->InitSceneClass("evening", "0x0201", "gs", 1, "1", 2, "off", 0);
    mItems->InitSceneClass("away", "0x0202", "gs", 1, "0", 2, "on", 0);
    mItems->CreateSceneClass();
    // Both scenes join the group gs, which is what makes starting one of them show the other as
    // off.
    mItems->InitGroupClass("gs", "scenes", 1, "0x0201", 0, 0);
    mItems->InitGroupClass("gs", "scenes", 1, "0x0202", 0, 0);

    // The port name has to be set before ComManagerStart, so that the bus opens the
    // pseudo-terminal. The port may open a little later, hence the polling for up to five seconds.
    comManager::GetInstance()->setPortName(mPeer.portName());
    mItems->ComManagerStart();
    QVERIFY(mLog->contains("comThreadStart ..."));
    QTRY_VERIFY_WITH_TIMEOUT(comManager::GetInstance()->isPortOpen(), 5000);
}

// An empty queue does not prove that the last frame has reached the peer, so another 50 ms pass
// before the clearing. Without that wait a late frame from the previous test or row could be
// counted in the next one.
void ItemStateTest::init()
{
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    mPeer.clear();
    mLog->clear();
}

// Device state and page state are separate. SetItemState moves the device from 0 to 1 and sends a
// frame, while the state held for page 1 stays at the 0 given here.
void ItemStateTest::setItemStateSwitchesTheDeviceAndLeavesThePageAlone()
{
    mItems->InitItemLocalState(1, "0x0101", 0, kLight);
    mItems->SetItemState("0x0101", 1);
    // The send thread logs its frame whenever it gets to it; leave that out.
    QStringList lines = mLog->lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) { return line.startsWith("serial send data"); }),
                lines.end());
    // Only the first two lines are compared, which fixes their order: the operation is logged
    // before the state push. Further lines may follow.
    QCOMPARE(lines.mid(0, 2),
             (QStringList{"SetItemState running...0x0101 1", "0x0101 item states change"}));
    QCOMPARE(mItems->GetItemState("0x0101"), 1);
    QCOMPARE(mItems->GetItemLocalState(1, "0x0101"), 0);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x05, 0x01, 0x01));

    mItems->SetItemState("0x0101", 0);
    // The peer is not cleared between the two commands, so the count goes on to 2 and the off
    // command is the frame at index 1.
    QVERIFY(mPeer.waitForFrames(2, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(1).bytes), relayCommand(0x01, 0x05, 0x01, 0x00));
    QCOMPARE(mItems->GetItemState("0x0101"), 0);
}

void ItemStateTest::unknownAndOddItemIdsReadTwo_data()
{
    QTest::addColumn<QString>("itid");
    QTest::newRow("empty") << QString();
    QTest::newRow("prefix only") << "0x";
    QTest::newRow("short") << "0x0";
    QTest::newRow("upper-case X") << "0X0101";
    QTest::newRow("unknown") << "0x0909";
    QTest::newRow("long") << QString(4096, QChar('7'));
    QTest::newRow("control characters") << QString::fromUtf16(u"0x\u0000\u0001\u00ff");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

// The value 2 stands for an item that is not there. The reads are repeated after the writes to
// show that writing to an absent item neither fails nor creates it.
void ItemStateTest::unknownAndOddItemIdsReadTwo()
{
    QFETCH(QString, itid);
    QCOMPARE(mItems->GetItemState(itid), 2);
    QCOMPARE(mItems->GetItemLocalState(1, itid), 2);
    QCOMPARE(mItems->GetItemLastState(ChangeItemState::pageOfItem(itid), itid), 2);
    mItems->SetItemState(itid, 1);
    mItems->doChangeItemShow(itid, 1);
    mItems->SetItemLocalState(1, itid, 1);
    mItems->SetArcPowerItemState(1, itid, 1);
    mItems->SetArcPowerItemState(1, itid, 0);
    QCOMPARE(mItems->GetItemState(itid), 2);
    QCOMPARE(mItems->GetItemLocalState(ChangeItemState::pageOfItem(itid), itid), 2);
    // SetItemState and doChangeItemShow each reach the registry and log one refusal.
    // SetArcPowerItemState adds none, because the item is on no page.
    QCOMPARE(mLog->linesStartingWith("SetItemState type err.").size(), 2);
    // The absence of a frame cannot be polled for, so a frame sent by mistake gets 100 ms to
    // arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(mPeer.frameCount(), 0);
}

// An ID names a page only if it has exactly six characters and starts with a lower-case 0x. The
// two characters after the prefix are then read as decimal digits, so 0x0312 gives page 3, and
// anything but two digits there gives page 0. IDs of another shape fall back to page 1.
void ItemStateTest::remoteSwitchLandsOnThePageItsIdNames_data()
{
    QTest::addColumn<QString>("itid");
    QTest::addColumn<int>("page");
    QTest::newRow("page digits") << "0x0312" << 3;
    QTest::newRow("two-digit page") << "0x9912" << 99;
    QTest::newRow("page zero") << "0x0012" << 0;
    QTest::newRow("upper-case X") << "0X0312" << 1;
    QTest::newRow("seven characters") << "0x03125" << 1;
    QTest::newRow("five characters") << "0x031" << 1;
    QTest::newRow("no prefix") << "1x0312" << 1;
    QTest::newRow("letters for the page") << "0xab12" << 0;
    QTest::newRow("one letter for the page") << "0x0a12" << 0;
    QTest::newRow("sign for the page") << "0x+312" << 0;
    QTest::newRow("blank for the page") << "0x 312" << 0;
    QTest::newRow("other script's digits") << QString::fromUtf16(u"0x\u0663\u066312") << 0;
}

void ItemStateTest::remoteSwitchLandsOnThePageItsIdNames()
{
    QFETCH(QString, itid);
    QFETCH(int, page);
    QCOMPARE(ChangeItemState::pageOfItem(itid), page);
    // These are all the page numbers that occur in the rows. The item is put on each of them with
    // state 0, so a switch landing on a wrong page shows up as well as one that misses its own.
    // Repeated initialisation resets the state left by an earlier row.
    const QList<int> pages = {0, 1, 3, 99};
    for (int p : pages)
        mItems->InitItemLocalState(p, itid, 0, kLight);

    mItems->doChangeItemShow(itid, 1);
    for (int p : pages)
        QCOMPARE(mItems->GetItemLocalState(p, itid), p == page ? 1 : 0);
    mItems->doChangeItemShow(itid, 0);
    QCOMPARE(mItems->GetItemLocalState(page, itid), 0);
}

// Unlike SetItemState, the remote path updates the page state as well as the device: digits 03
// select page 3, and the porch light is relay 0x09, index 0x01. It must leave out both the
// operation's log line and the state push.
void ItemStateTest::remoteSwitchReachesTheBusWithoutLogOrPush()
{
    mItems->InitItemLocalState(3, "0x0312", 0, kLight);
    mItems->doChangeItemShow("0x0312", 1);
    QCOMPARE(mItems->GetItemLocalState(3, "0x0312"), 1);
    QCOMPARE(mItems->GetItemState("0x0312"), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x09, 0x01, 0x01));
    QVERIFY(mLog->linesStartingWith("SetItemState running").isEmpty());
    QVERIFY(!mLog->containsText("item states change"));
}

void ItemStateTest::sceneAndGroupBuiltThroughItemState()
{
    // The away scene sends the first frame, desk on. The evening scene then sends hall on and desk
    // off, which makes the three frames checked below.
    mItems->SetItemState("0x0202", 1);
    mItems->SetItemState("0x0201", 1);
    // One exclusive group: the scene started last shows on, the other off.
    QCOMPARE(mItems->GetItemState("0x0201"), 1);
    QCOMPARE(mItems->GetItemState("0x0202"), 0);
    QVERIFY(mPeer.waitForFrames(3, 5000));
    const QList<RelayCommand> sent = relayCommands(mPeer.frames());
    QCOMPARE(sent.at(0), relayCommand(0x01, 0x05, 0x02, 0x02));
    QCOMPARE(sent.at(1), relayCommand(0x01, 0x05, 0x01, 0x01));
    QCOMPARE(sent.at(2), relayCommand(0x01, 0x05, 0x02, 0x00));
    QTest::qWait(3200); // the scenes' checks pass before the next test
}

// The factor is 10 to the power of len, with len held between 0 and 4: 23.5 with 7 places is
// multiplied by 10000 and gives 235000, and with -3 places by 1 and gives 23. The fraction is cut
// off toward zero, so 2.5 becomes 2 and -2.5 becomes -2.
void ItemStateTest::readingsScaleByDecimalPlaces_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("scaled");
    QTest::newRow("23.5, 1 place") << 23.5f << 1 << 235;
    QTest::newRow("23.5, 2 places") << 23.5f << 2 << 2350;
    QTest::newRow("23.5, 3 places") << 23.5f << 3 << 23500;
    QTest::newRow("23.5, 4 places") << 23.5f << 4 << 235000;
    QTest::newRow("23.5, 0 places") << 23.5f << 0 << 23;
    QTest::newRow("23.5, -3 places") << 23.5f << -3 << 23;
    QTest::newRow("23.5, 5 places") << 23.5f << 5 << 235000;
    QTest::newRow("23.5, 7 places") << 23.5f << 7 << 235000;
    QTest::newRow("-4.5, 1 place") << -4.5f << 1 << -45;
    QTest::newRow("0.25, 1 place, no rounding") << 0.25f << 1 << 2;
    QTest::newRow("-0.25, 1 place, toward zero") << -0.25f << 1 << -2;
    QTest::newRow("0.99, 0 places") << 0.99f << 0 << 0;
    QTest::newRow("-0.99, 0 places") << -0.99f << 0 << 0;
    QTest::newRow("40.0 humidity, 1 place") << 40.0f << 1 << 400;
    QTest::newRow("1234.5, 4 places") << 1234.5f << 4 << 12345000;
    // The product is a float: past 2^24 it keeps 24 bits.
    QTest::newRow("65535, 4 places, single precision") << 65535.0f << 4 << 655350016;
    // Beyond an int: held at its bounds instead of overflowing.
    QTest::newRow("too large") << 1e6f << 5 << INT_MAX;
    // Five places count as four, so the product is -1e10, well below the smallest int.
    QTest::newRow("too small") << -1e6f << 5 << INT_MIN;
    // Converting NaN to int is undefined in C++, so it needs a result of its own, 0.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 1 << 0;
}

void ItemStateTest::readingsScaleByDecimalPlaces()
{
    QFETCH(float, value);
    QFETCH(int, len);
    QFETCH(int, scaled);
    QCOMPARE(ChangeItemState::scaledReading(value, len), scaled);
}

void ItemStateTest::sensorReadingsComeBackScaled()
{
    QCOMPARE(mItems->GetArcCurrTemp("0x01", 1), 0);
    // The report carries sign, whole part and decimal separately: '+', 23, 5 is 23.5, and 40, 0 is
    // a humidity of 40.0. With one place they read 235 and 400.
    mPeer.write(BusPeer::sensorReport(0x21, 0x01, '+', 23, 5, 40, 0));
    mPeer.write(BusPeer::sensorReport(0x22, 0x01, '-', 4, 5, 55, 5));
    // The report arrives asynchronously, so the first read is retried. Once it matches, the
    // humidity can be read directly, since it came in the same report.
    QTRY_COMPARE_WITH_TIMEOUT(mItems->GetArcCurrTemp("0x01", 1), 235, 5000);
    QCOMPARE(mItems->GetArcCurrTemp("0x01", 2), 2350);
    QCOMPARE(mItems->GetArcCurrTemp("0x01", 0), 23);
    QCOMPARE(mItems->GetArcCurrTemp("0x01", 7), 235000);
    QCOMPARE(mItems->GetArcCurrHumi("0x01", 1), 400);
    QTRY_COMPARE_WITH_TIMEOUT(mItems->GetArcCurrTemp("0x02", 1), -45, 5000);
    QCOMPARE(mItems->GetArcCurrHumi("0x02", 2), 5550);
    // A device without a bus sensor, and one that is no device at all.
    QCOMPARE(mItems->GetArcCurrTemp("0x03", 1), 0);
    QCOMPARE(mItems->GetArcCurrHumi("", 1), 0);
}

void ItemStateTest::modbusReadersOfAnUnknownItemGiveZero()
{
    QCOMPARE(mItems->GetModbusCurrTemp("0x0999", 1, 2), 0);
    // Item 0x0101 is registered, but as a relay light, so a known item without such a reading
    // gives 0 too.
    QCOMPARE(mItems->GetModbusCurrHumi("0x0101", 1, 1), 0);
    QCOMPARE(mLog->linesStartingWith("GetModbus"),
             (QStringList{"GetModbusTemp 0x0999 0", "GetModbusHumi 0x0101 0"}));
}

void ItemStateTest::autoTemperatureReachesTheRegistry()
{
    // 24 is the value before anything has been set for 0x05, so no earlier test may set it.
    QCOMPARE(devicesManager::GetInstance()->GetAutoTempture(0x05), 24);
    mItems->SetArcAutoTemp("0x05", 26);
    QCOMPARE(devicesManager::GetInstance()->GetAutoTempture(0x05), 26);
    QVERIFY(mLog->contains("SetArcAutoTemp running... 0x05 26"));
}

void ItemStateTest::operationsThatOnlyLogChangeNothing()
{
    // The season asked for is always different from the current one; otherwise an unwanted change
    // could go unnoticed.
    const uchar season = getSenceSeason();
    mItems->SetSeason(season == 1 ? "0x02" : "0x01");
    QCOMPARE(getSenceSeason(), season);
    QVERIFY(mLog->contains(season == 1 ? "Setseason running... 0x02" : "Setseason running... 0x01"));

    mItems->SetArcAutoState("0x05", 1);
    QVERIFY(mLog->contains("SetArcAutoState running... 0x05 1"));
    QCOMPARE(mItems->StartModbus("0x05"), 0);
    QTest::qWait(100);
    QCOMPARE(mPeer.frameCount(), 0);
}

void ItemStateTest::seasonSettingMakesTheSeasonCurrent()
{
    mItems->cfg_SetSeason("0x02");
    QCOMPARE(getSenceSeason(), uchar(2));
    QCOMPARE(mItems->cfg_GetSeason(), QString("0x02"));
    QVERIFY(mLog->contains("Season: 0x02"));

    // A season that the device layer refuses still reaches the document.
    mItems->cfg_SetSeason("0x00");
    QCOMPARE(getSenceSeason(), uchar(2));
    QCOMPARE(mItems->cfg_GetSeason(), QString("0x00"));
    // Puts back the season from kConfig and shows that a valid value is still accepted after a
    // refused one.
    mItems->cfg_SetSeason("0x01");
    QCOMPARE(getSenceSeason(), uchar(1));
}

void ItemStateTest::settingsReachTheFileOnlyOnSave()
{
    mItems->cfg_SetLangID(1);
    mItems->cfg_SetCustomLock(1);
    mItems->cfg_SetDefPwd("97531");
    mItems->cfg_SetScreenSave(0);
    mItems->cfg_SetLangID(5); // refused: only 0 and 1
    QCOMPARE(mItems->cfg_GetLangID(), 1);
    QCOMPARE(mItems->cfg_GetCustomLock(), 1);
    QCOMPARE(mItems->cfg_GetDefPwd(), QString("97531"));
    QCOMPARE(mItems->cfg_GetSystem(), QString("135790"));
    QCOMPARE(mItems->cfg_GetScreenSave(), 0);
    // The setters have changed only the document in memory, so the file still holds the old
    // password.
    QVERIFY(mDir.readFile("config.xml").contains("<defpwd>246810</defpwd>"));

    mItems->cfg_SaveConfigFile();
    const QByteArray saved = mDir.readFile("config.xml");
    QVERIFY(saved.contains("<langid>1</langid>"));
    QVERIFY(saved.contains("<customlock>1</customlock>"));
    QVERIFY(saved.contains("<defpwd>97531</defpwd>"));
    QVERIFY(saved.contains("<screensave>0</screensave>"));
    // The password must not show up in any log line, neither when it is set nor when it is saved.
    QVERIFY(!mLog->containsText("97531"));

    mItems->SetCommonParam(7);
    // A fresh temporary object reads the 7 set through mItems, so the value is shared and not kept
    // per object.
    QCOMPARE(ChangeItemState().GetCommonParam(), 7);
}

void ItemStateTest::meetingBookingStopsAtTenMeetings()
{
    mItems->InitDevicesList("hall light", 0, 0, "on", "0x0101", 1, kLight);
    QSignalSpy booked(mItems.get(), &ChangeItemState::upDataMeetingListSignal);
    // Timers may already exist, so the counts and indexes below are relative to this one. Each
    // meeting adds two timers, 20 for ten meetings, and the start timer of the first one takes
    // index timersBefore.
    const int timersBefore = mItems->GetTimerTotalCount();
    for (int i = 0; i < 10; ++i) {
        mItems->doAddMeetingCustomSlot(QString("meeting %1").arg(i), "2030-01-02",
                                       QString("%1:00").arg(8 + i), QString("%1:30").arg(8 + i),
                                       "Wu", "1234");
    }
    QCOMPARE(booked.count(), 10);
    QCOMPARE(mItems->GetMeetingCount(), 10);
    QCOMPARE(mItems->GetTimerTotalCount(), timersBefore + 20);
    QCOMPARE(mItems->GetTimerName(timersBefore), QString("start_meeting"));
    QCOMPARE(mItems->GetDevicesListCount(timersBefore), 1);
    QCOMPARE(mItems->GetMeetingTimerIndex(0), timersBefore);

    // The slot overlaps none of the earlier ones, which end at 17:30, so the refusal comes from
    // the limit of ten. It must leave no signal, no meeting and no timers behind.
    mItems->doAddMeetingCustomSlot("one too many", "2030-01-02", "20:00", "21:00", "Wu", "1234");
    QCOMPARE(booked.count(), 10);
    QCOMPARE(mItems->GetMeetingCount(), 10);
    QCOMPARE(mItems->GetTimerTotalCount(), timersBefore + 20);
}

// preMonDays is the length of the month before, and firstWeekDay is the weekday of the first, with
// Monday as 1. 1 March 2024 was a Friday, hence 5, after a February of 29 days.
void ItemStateTest::calendarQueriesForwardToTheCalendar_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("preMonDays");
    QTest::addColumn<int>("firstWeekDay");
    QTest::addColumn<int>("monthDays");
    QTest::newRow("March of a leap year") << 2024 << 3 << 29 << 5 << 31;
    QTest::newRow("March of a common year") << 2023 << 3 << 28 << 3 << 31;
    QTest::newRow("January looks at December before") << 2024 << 1 << 31 << 1 << 31;
    QTest::newRow("February 2024") << 2024 << 2 << 31 << 4 << 29;
}

void ItemStateTest::calendarQueriesForwardToTheCalendar()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, preMonDays);
    QFETCH(int, firstWeekDay);
    QFETCH(int, monthDays);
    QCOMPARE(mItems->GetPreMonDays(year, month), preMonDays);
    QCOMPARE(mItems->GetWeekDay(year, month), firstWeekDay);
    QCOMPARE(mItems->GetMonthDays(year, month), monthDays);
    // The lunar new year of 2024 fell on 10 February.
    QCOMPARE(mItems->GetLunarMonAndDay(2024, 2, 10), Date::getLunarMonAndDay(2024, 2, 10));
    // Without this check, the comparison above would also pass if both sides were empty.
    QVERIFY(!mItems->GetLunarMonAndDay(2024, 2, 10).isEmpty());
    QCOMPARE(mItems->GetLunarDate(2024, 2, 10), QString::fromUtf8("春节"));
}

KELVARA_TEST_MAIN(ItemStateTest)
#include "tst_itemstate.moc"
