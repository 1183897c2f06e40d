// The fan-coil air conditioner through the registry, with the send queue read
// directly (no bus threads run in this process): commands in, exact frames,
// pauses and states out; relay-table contents in, states out.

#include "aircondifixture.h"
#include "busrig.h"
#include "devices/device.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

using namespace aircondi;

namespace {

devicesManager *registry()
{
    return devicesManager::GetInstance();
}

// Units by board layout. Relays are written board/number.
enum Unit {
    OneBoard = 1,
    Sp3Apart,
    Sp2Apart,
    Sp1Apart,
    ThreeBoards,
    NoGear3,
    SharedBits,
    CoolWithoutNumber,
    HeatWithoutNumber,
    LastUnit = HeatWithoutNumber
};

uchar unitId(int unit)
{
    return uchar(0x20 + unit);
}

device *unitDevice(int unit)
{
    return registry()->GetDeviceById(unitId(unit));
}

int shown(int unit, int kind)
{
    return registry()->GetItemState(itemId(unit, kind));
}

// Items in the order of the state strings below: gear 1, 2, 3, cool, heat,
// automatic, power; "0010100" shows gear 3 and heat.
constexpr int kStateOrder[7] = {11, 12, 13, 15, 16, 14, 17};

QString shownAll(int unit)
{
    QString out;
    for (int kind : kStateOrder)
        out += QString::number(shown(unit, kind));
    return out;
}

void setShown(int unit, const QString &states)
{
    QMutexLocker locker(&devices_lock);
    for (int i = 0; i < 7; ++i)
        unitDevice(unit)->SetGroupItemStatus(itemId(unit, kStateOrder[i]), states.mid(i, 1).toInt());
}

QList<int> repeated(int value, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << value;
    return out;
}

QList<RelayCommand> queued()
{
    return entryCommands(takeQueuedEntries());
}

void recheck(int unit)
{
    QVERIFY(QMetaObject::invokeMethod(unitDevice(unit)->object(), "onCheckTimeout",
                                      Qt::DirectConnection));
}

// A status frame as the receive thread hands it on: the relay table first.
void boardReports(int board, int mask, int value, int reserve = 0)
{
    setrelaymapdata(uchar(board), uchar(value), uchar(mask));
    if (reserve != 0)
        setComReserveByte(board * 256 + mask, uchar(reserve));
    registry()->onCheckStatusChanged(kPanel, uchar(board), uchar(value), uchar(mask),
                                     uchar(reserve));
}

} // namespace

class AirCondiTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void rowsBuildTheUnitAndItsAutomaticModeEntries();
    void gearCommandFramesPerBoardLayout_data();
    void gearCommandFramesPerBoardLayout();
    void gearCommandWithoutEveryGearRowIsRefused();
    void valveCommandFrames_data();
    void valveCommandFrames();
    void powerOffSavesAndPowerOnRestores_data();
    void powerOffSavesAndPowerOnRestores();
    void secondPowerOffKeepsWhatTheFirstSaved();
    void powerOffDuringAutomaticModeBringsItBack();
    void manualCommandEndsTheAutomaticMode_data();
    void manualCommandEndsTheAutomaticMode();
    void automaticStepsWriteTheRememberedStatesOnly();
    void statusFrameWithEveryRelayOffShowsPowerOff();
    void statusFrameTellsAutomaticGearFromManualGear();
    void statusFrameValves_data();
    void statusFrameValves();
    void statusFrameOfOtherRelaysIsIgnored();
    void twoBoardValvesAreReadEachOnItsOwnBoard();
    void recheckFollowsTheRelayTable_data();
    void recheckFollowsTheRelayTable();
    void sceneStepsWriteTheRememberedStates();
    void sceneStatusOfTheUnit_data();
    void sceneStatusOfTheUnit();
    void relaysSharingABitGiveOneBitInTheMask_data();
    void relaysSharingABitGiveOneBitInTheMask();
    void valveRowWithoutRelayNumberReadsOffAfterTheRecheck_data();
    void valveRowWithoutRelayNumberReadsOffAfterTheRecheck();
    void powerOnOfARunningUnitKeepsTheNewerChoice_data();
    void powerOnOfARunningUnitKeepsTheNewerChoice();

private:
    std::unique_ptr<LogCapture> mLog;
};

void AirCondiTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    setPannelDeviceID(kPanel);

    // Gears and valves on one board: gears relays 1-3, cool 4, heat 5.
    addUnit(unitId(OneBoard), OneBoard, {0x02, 1}, {0x02, 2}, {0x02, 3}, {0x02, 4}, {0x02, 5});
    // Gears 1 and 2 share board 11, gear 3 on board 12.
    addUnit(unitId(Sp3Apart), Sp3Apart, {0x11, 1}, {0x11, 2}, {0x12, 1}, {0x11, 4}, {0x11, 5});
    // Gears 1 and 3 share board 13, gear 2 on board 14.
    addUnit(unitId(Sp2Apart), Sp2Apart, {0x13, 1}, {0x14, 2}, {0x13, 3}, {0x13, 4}, {0x13, 5});
    // Gear 1 on board 15 with the valves, gears 2 and 3 share board 16.
    addUnit(unitId(Sp1Apart), Sp1Apart, {0x15, 1}, {0x16, 2}, {0x16, 3}, {0x15, 4}, {0x15, 5});
    // Every gear on its own board, cool and heat on two more boards.
    addUnit(unitId(ThreeBoards), ThreeBoards, {0x17, 1}, {0x18, 2}, {0x19, 3}, {0x1A, 1},
            {0x1B, 2});
    // No gear 3 row.
    addUnit(unitId(NoGear3), NoGear3, {0x1C, 1}, {0x1C, 2}, {0, 0}, {0x1C, 4}, {0x1C, 5});
    // Gears 1 and 2 configured on one relay (1 of board 1D), and cool and
    // heat on one relay (4): bits that two relays share count once in a mask.
    addUnit(unitId(SharedBits), SharedBits, {0x1D, 1}, {0x1D, 1}, {0x1D, 2}, {0x1D, 4},
            {0x1D, 4});
    // A valve row that names its board but no relay number.
    addUnit(unitId(CoolWithoutNumber), CoolWithoutNumber, {0x1E, 1}, {0x1E, 2}, {0x1E, 3},
            {0, 0}, {0x1E, 5});
    registry()->InitDevicesData("fan coil 8", unitId(CoolWithoutNumber), "room", 2,
                                itemId(CoolWithoutNumber, 15), "g8", 15, "relay:0x1e;index:0x00");
    addUnit(unitId(HeatWithoutNumber), HeatWithoutNumber, {0x1F, 1}, {0x1F, 2}, {0x1F, 3},
            {0x1F, 4}, {0, 0});
    registry()->InitDevicesData("fan coil 9", unitId(HeatWithoutNumber), "room", 2,
                                itemId(HeatWithoutNumber, 16), "g9", 16, "relay:0x1f");
    // A row of a kind the unit doesn't have.
    registry()->InitDevicesData("fan coil 1", unitId(OneBoard), "room", 2, "0x0118", "", 18,
                                "relay:0x02;index:0x06");
    // The automatic mode stays out of these tests.
    registry()->SetArcAutoPeriod(24 * 3600 * 1000);
    registry()->CreateAllDevices();

    QCOMPARE(mLog->count("create CAirCondi "), int(LastUnit));
    QVERIFY(mLog->contains("devCAirCondi.cpp SetDeviceCtrl err . 18"));
}

void AirCondiTest::init()
{
    takeQueuedEntries();
    clearRelayTable();
    for (int unit = OneBoard; unit <= LastUnit; ++unit)
        setShown(unit, "0000000");
    mLog->clear();
}

void AirCondiTest::rowsBuildTheUnitAndItsAutomaticModeEntries()
{
    QList<uchar> ids = GetArcAutoDevid();
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<uchar>{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29}));
    QCOMPARE(GetArcAutoRunning(unitId(OneBoard)), false);
    QCOMPARE(registry()->GetAutoTempture(unitId(OneBoard)), 24);

    device *unit = unitDevice(OneBoard);
    QCOMPARE(unit->GetItemGroupID(itemId(OneBoard, 16)), QStringLiteral("g1"));
    QCOMPARE(unit->GetItemGroupID("0x0999"), QString());
    QCOMPARE(unit->SetGroupItemStatus("0x0999", 1), -1);
    QCOMPARE(unit->SetItemStatus("0x0999", 1), -1);
    // The row of an unknown kind reaches the unit, which doesn't own it.
    QCOMPARE(registry()->GetItemState("0x0118"), 2);
    QVERIFY(queued().isEmpty());
}

void AirCondiTest::gearCommandFramesPerBoardLayout_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("gear");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sent");

    QTest::newRow("one board, gear 1") << int(OneBoard) << 1 << 1 << "02:07>01";
    QTest::newRow("one board, gear 2") << int(OneBoard) << 2 << 1 << "02:07>02";
    QTest::newRow("one board, gear 3") << int(OneBoard) << 3 << 1 << "02:07>04";
    QTest::newRow("one board, gear 2 commanded 0") << int(OneBoard) << 2 << 0 << "02:07>02";
    QTest::newRow("gear 3 apart, gear 1") << int(Sp3Apart) << 1 << 1 << "12:01>00 11:03>01";
    QTest::newRow("gear 3 apart, gear 2") << int(Sp3Apart) << 2 << 1 << "12:01>00 11:03>02";
    QTest::newRow("gear 3 apart, gear 3") << int(Sp3Apart) << 3 << 1 << "11:03>00 12:01>01";
    QTest::newRow("gear 2 apart, gear 1") << int(Sp2Apart) << 1 << 1 << "14:02>00 13:05>01";
    QTest::newRow("gear 2 apart, gear 2") << int(Sp2Apart) << 2 << 1 << "13:05>00 14:02>02";
    QTest::newRow("gear 2 apart, gear 3") << int(Sp2Apart) << 3 << 1 << "14:02>00 13:05>04";
    QTest::newRow("gear 1 apart, gear 1") << int(Sp1Apart) << 1 << 1 << "16:06>00 15:01>01";
    QTest::newRow("gear 1 apart, gear 2") << int(Sp1Apart) << 2 << 1 << "15:01>00 16:06>02";
    // Gears 2 and 3 share a board, yet gear 2 goes off in a frame of its own.
    QTest::newRow("gear 1 apart, gear 3") << int(Sp1Apart) << 3 << 1
                                          << "15:01>00 16:02>00 16:04>04";
    QTest::newRow("three boards, gear 1") << int(ThreeBoards) << 1 << 1
                                          << "18:02>00 19:04>00 17:01>01";
    QTest::newRow("three boards, gear 2") << int(ThreeBoards) << 2 << 1
                                          << "17:01>00 19:04>00 18:02>02";
    QTest::newRow("three boards, gear 3") << int(ThreeBoards) << 3 << 1
                                          << "17:01>00 18:02>00 19:04>04";
}

void AirCondiTest::gearCommandFramesPerBoardLayout()
{
    QFETCH(int, unit);
    QFETCH(int, gear);
    QFETCH(int, state);
    QFETCH(QString, sent);
    setShown(unit, "1110001");
    registry()->SetItemState(itemId(unit, 10 + gear), state);

    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entryCommands(entries), frames(sent));
    QCOMPARE(entryDelays(entries), repeated(0, entries.size()));
    QString gears = "000";
    gears[gear - 1] = QLatin1Char('1');
    // The commanded gear shows on at once, power-off and automatic end.
    QCOMPARE(shownAll(unit), gears + "0000");
    QVERIFY(mLog->contains(QStringLiteral("devCAirCondi SetItemStatus... \"%1\"")
                               .arg(itemId(unit, 10 + gear))));
}

void AirCondiTest::gearCommandWithoutEveryGearRowIsRefused()
{
    device *unit = unitDevice(NoGear3);
    setShown(NoGear3, "0100001");
    QCOMPARE(unit->SetItemStatus(itemId(NoGear3, 11), 1), -1);
    QCOMPARE(unit->SetArcAutoCtrl(1, 1), 0);
    QVERIFY(queued().isEmpty());
    // Nothing recorded; the gear 3 item has no row at all.
    QCOMPARE(shownAll(NoGear3), QStringLiteral("01-10001"));

    // Power-off still sends its frames, the missing gear's to board 0.
    registry()->SetItemState(itemId(NoGear3, 17), 1);
    QCOMPARE(queued(), frames("1C:18>00/04 1C:03>00 00:00>00"));
}

void AirCondiTest::valveCommandFrames_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("valves"); // shown cool and heat

    // Cool relay 4 and heat relay 5 of board 2: mask 0x18, key 2 * 256 + 0x18.
    const QList<int> oneBoardKey{536};
    QTest::newRow("one board, cool on") << int(OneBoard) << 15 << 1 << "02:18>08/04"
                                        << oneBoardKey << "10";
    QTest::newRow("one board, cool off") << int(OneBoard) << 15 << 0 << "02:18>00/04"
                                         << oneBoardKey << "00";
    QTest::newRow("one board, heat on") << int(OneBoard) << 16 << 1 << "02:18>10/05"
                                        << oneBoardKey << "01";
    QTest::newRow("one board, heat off") << int(OneBoard) << 16 << 0 << "02:18>00/05"
                                         << oneBoardKey << "00";
    // Cool on board 1A relay 1, heat on board 1B relay 2: each board gets its
    // own valve only, the closing valve first.
    const QList<int> twoBoardKeys{0x1A * 256 + 0x01, 0x1B * 256 + 0x02};
    QTest::newRow("two boards, cool on") << int(ThreeBoards) << 15 << 1
                                         << "1B:02>00/04 1A:01>01/04" << twoBoardKeys << "10";
    QTest::newRow("two boards, cool off") << int(ThreeBoards) << 15 << 0
                                          << "1A:01>00/04 1B:02>00/04" << twoBoardKeys << "00";
    QTest::newRow("two boards, heat on") << int(ThreeBoards) << 16 << 1
                                         << "1A:01>00/05 1B:02>02/05" << twoBoardKeys << "01";
    QTest::newRow("two boards, heat off") << int(ThreeBoards) << 16 << 0
                                          << "1A:01>00/05 1B:02>00/05" << twoBoardKeys << "00";
}

void AirCondiTest::valveCommandFrames()
{
    QFETCH(int, unit);
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(QString, sent);
    QFETCH(QList<int>, keys);
    QFETCH(QString, valves);
    const int code = kind == 15 ? 4 : 5;
    for (int key : keys)
        setComReserveByte(key, 0);
    setShown(unit, "0101101");

    registry()->SetItemState(itemId(unit, kind), state);
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entryCommands(entries), frames(sent));
    QCOMPARE(entryDelays(entries), repeated(0, entries.size()));
    for (int key : keys) {
        QCOMPARE(getComReserveByte(key), code);
        QVERIFY(mLog->contains(QStringLiteral("Set Key: %1  reserve_val:0x0%2").arg(key).arg(code)));
    }
    QCOMPARE(int(GetArcCtrlModel(unitId(unit))), code);
    // Gears untouched; valves as commanded; automatic mode and power-off end.
    QCOMPARE(shownAll(unit), "010" + valves + "00");
}

void AirCondiTest::powerOffSavesAndPowerOnRestores_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("gear");
    QTest::addColumn<int>("valve"); // kind 15 or 16, 0 none
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("on");

    QTest::newRow("one board, gear 3 and cool")
        << int(OneBoard) << 3 << 15 << "02:18>00/04 02:07>00" << "02:07>04 02:18>08/04";
    QTest::newRow("gear 1 apart, gear 1 and heat")
        << int(Sp1Apart) << 1 << 16 << "15:18>00/05 16:06>00 15:01>00"
        << "16:06>00 15:01>01 15:18>10/05";
    QTest::newRow("gear 3 apart, gear 2 and no valve")
        << int(Sp3Apart) << 2 << 0 << "11:18>00/04 11:03>00 12:01>00" << "12:01>00 11:03>02";
    QTest::newRow("gear 2 apart, gear 3 and heat")
        << int(Sp2Apart) << 3 << 16 << "13:18>00/05 13:05>00 14:02>00"
        << "14:02>00 13:05>04 13:18>10/05";
    QTest::newRow("three boards, gear 2 and cool")
        << int(ThreeBoards) << 2 << 15 << "1A:01>00/04 1B:02>00/04 18:02>00 19:04>00 17:01>00"
        << "17:01>00 19:04>00 18:02>02 1B:02>00/04 1A:01>01/04";
}

void AirCondiTest::powerOffSavesAndPowerOnRestores()
{
    QFETCH(int, unit);
    QFETCH(int, gear);
    QFETCH(int, valve);
    QFETCH(QString, off);
    QFETCH(QString, on);

    // Cool off first sets the control mode to cool and both valves off.
    registry()->SetItemState(itemId(unit, 15), 0);
    if (valve != 0)
        registry()->SetItemState(itemId(unit, valve), 1);
    registry()->SetItemState(itemId(unit, 10 + gear), 1);
    takeQueuedEntries();

    registry()->SetItemState(itemId(unit, 17), 1);
    QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entryCommands(entries), frames(off));
    QCOMPARE(entryDelays(entries), repeated(0, entries.size()));
    QCOMPARE(shownAll(unit), QStringLiteral("0000001"));

    registry()->SetItemState(itemId(unit, 17), 0);
    entries = takeQueuedEntries();
    QCOMPARE(entryCommands(entries), frames(on));
    // The restoring frames are spaced by 20 ms each.
    QCOMPARE(entryDelays(entries), repeated(20, entries.size()));
    QString expected = "000";
    expected[gear - 1] = QLatin1Char('1');
    expected += valve == 15 ? "10" : valve == 16 ? "01" : "00";
    QCOMPARE(shownAll(unit), expected + "00");
}

void AirCondiTest::secondPowerOffKeepsWhatTheFirstSaved()
{
    registry()->SetItemState(itemId(OneBoard, 16), 1);
    registry()->SetItemState(itemId(OneBoard, 11), 1);
    takeQueuedEntries();

    // A daily timer and a remote request both switch the unit off.
    registry()->SetItemState(itemId(OneBoard, 17), 1);
    registry()->SetItemState(itemId(OneBoard, 17), 1);
    // The off frames go out both times.
    QCOMPARE(queued(), frames("02:18>00/05 02:07>00 02:18>00/05 02:07>00"));
    QCOMPARE(shownAll(OneBoard), QStringLiteral("0000001"));

    registry()->SetItemState(itemId(OneBoard, 17), 0);
    QCOMPARE(queued(), frames("02:07>01 02:18>10/05"));
    QCOMPARE(shownAll(OneBoard), QStringLiteral("1000100"));
}

void AirCondiTest::powerOffDuringAutomaticModeBringsItBack()
{
    registry()->SetItemState(itemId(Sp2Apart, 14), 1);
    QVERIFY(GetArcAutoRunning(unitId(Sp2Apart)));
    QCOMPARE(shownAll(Sp2Apart), QStringLiteral("0000010"));
    QVERIFY(queued().isEmpty());
    // The automatic mode picks gear 2 and opens the cool valve.
    registry()->SetArcAutoCtrl(unitId(Sp2Apart), 2, 1);
    registry()->SetArcAutoCtrl(unitId(Sp2Apart), 4, 1);
    takeQueuedEntries();

    registry()->SetItemState(itemId(Sp2Apart, 17), 1);
    QVERIFY(!GetArcAutoRunning(unitId(Sp2Apart)));
    QCOMPARE(shownAll(Sp2Apart), QStringLiteral("0000001"));
    takeQueuedEntries();

    // No gear was shown, so power-on hands the unit back to the automatic
    // mode, which picks gear and valve again on its next pass.
    registry()->SetItemState(itemId(Sp2Apart, 17), 0);
    QVERIFY(queued().isEmpty());
    QVERIFY(GetArcAutoRunning(unitId(Sp2Apart)));
    QCOMPARE(shownAll(Sp2Apart), QStringLiteral("0000010"));
    QCOMPARE(registry()->GetArcAutoCtrl(unitId(Sp2Apart)), 0);
}

void AirCondiTest::manualCommandEndsTheAutomaticMode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("after");
    QTest::newRow("gear 3") << 13 << "0010000";
    QTest::newRow("cool") << 15 << "0001000";
    QTest::newRow("heat") << 16 << "0000100";
}

void AirCondiTest::manualCommandEndsTheAutomaticMode()
{
    QFETCH(int, kind);
    QFETCH(QString, after);
    registry()->SetItemState(itemId(OneBoard, 14), 1);
    QVERIFY(GetArcAutoRunning(unitId(OneBoard)));
    registry()->SetItemState(itemId(OneBoard, kind), 1);
    QVERIFY(!GetArcAutoRunning(unitId(OneBoard)));
    QCOMPARE(shownAll(OneBoard), after);
    QVERIFY(!queued().isEmpty());
}

void AirCondiTest::automaticStepsWriteTheRememberedStatesOnly()
{
    const uchar id = unitId(Sp2Apart);
    setShown(Sp2Apart, "1000100");
    registry()->SetArcAutoCtrl(id, 3, 1);
    QCOMPARE(registry()->GetArcAutoCtrl(id), 3);
    // Opening a valve leaves the recorded gear.
    registry()->SetArcAutoCtrl(id, 4, 1);
    QCOMPARE(registry()->GetArcAutoCtrl(id), 3);
    QCOMPARE(int(GetArcCtrlModel(id)), 4);
    registry()->SetArcAutoCtrl(id, 1, 1);
    QCOMPARE(registry()->GetArcAutoCtrl(id), 1);
    // Closing one records the valve's code.
    registry()->SetArcAutoCtrl(id, 5, 0);
    QCOMPARE(registry()->GetArcAutoCtrl(id), 5);
    QCOMPARE(int(GetArcCtrlModel(id)), 5);
    QCOMPARE(registry()->SetArcAutoCtrl(id, 9, 1), 0);
    QCOMPARE(registry()->GetArcAutoCtrl(id), 5);

    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entryCommands(entries),
             frames("14:02>00 13:05>04 13:18>08/04 14:02>00 13:05>01 13:18>00/05"));
    QCOMPARE(entryDelays(entries), repeated(20, entries.size()));
    QVERIFY(mLog->contains("arcsp3_prev_status 1"));
    QVERIFY(mLog->contains("arcsp1_prev_status 1"));
    // What the unit shows is left to the boards' status frames.
    QCOMPARE(shownAll(Sp2Apart), QStringLiteral("1000100"));
}

void AirCondiTest::statusFrameWithEveryRelayOffShowsPowerOff()
{
    registry()->SetItemState(itemId(OneBoard, 14), 1);
    setShown(OneBoard, "0101010");
    boardReports(0x02, 0x1F, 0x00);
    // Power state 1 means switched off; the automatic mode ends with it.
    QCOMPARE(shownAll(OneBoard), QStringLiteral("0000001"));
    QVERIFY(!GetArcAutoRunning(unitId(OneBoard)));
    QVERIFY(mLog->contains("onCheckStatusChanged.at time.. 33  Mark: 31"));
    QVERIFY(queued().isEmpty());

    boardReports(0x02, 0x1F, 0x10);
    QCOMPARE(shownAll(OneBoard), QStringLiteral("0000100"));
}

void AirCondiTest::statusFrameTellsAutomaticGearFromManualGear()
{
    const uchar id = unitId(OneBoard);
    registry()->SetItemState(itemId(OneBoard, 14), 1);
    registry()->SetArcAutoCtrl(id, 2, 1);
    takeQueuedEntries();

    // The board confirms the gear the automatic mode chose.
    boardReports(0x02, 0x07, 0x02);
    QVERIFY(mLog->contains("isChange:false 2"));
    QVERIFY(GetArcAutoRunning(id));
    QCOMPARE(shownAll(OneBoard), QStringLiteral("0000010"));

    // Someone turns gear 3 at the unit.
    boardReports(0x02, 0x07, 0x04);
    QVERIFY(mLog->contains("isChange:true 3"));
    QVERIFY(!GetArcAutoRunning(id));
    QCOMPARE(shownAll(OneBoard), QStringLiteral("0010000"));

    // Two gears on at once show none.
    boardReports(0x02, 0x07, 0x05);
    QCOMPARE(shownAll(OneBoard), QStringLiteral("0000000"));
}

void AirCondiTest::statusFrameValves_data()
{
    QTest::addColumn<int>("relays"); // board 2's relay byte
    QTest::addColumn<int>("reserve"); // stored for the valve key
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("cool relay") << 0x08 << 0 << "0000100" << "0001000";
    QTest::newRow("heat relay") << 0x10 << 0 << "0001000" << "0000100";
    QTest::newRow("both, cool command last") << 0x18 << 4 << "0000100" << "0001000";
    QTest::newRow("both, heat command last") << 0x18 << 5 << "0001000" << "0000100";
    QTest::newRow("both, no command known") << 0x18 << 0 << "0000101" << "0000100";
    QTest::newRow("gear only") << 0x01 << 0 << "0001101" << "1000000";
}

void AirCondiTest::statusFrameValves()
{
    QFETCH(int, relays);
    QFETCH(int, reserve);
    QFETCH(QString, before);
    QFETCH(QString, after);
    setComReserveByte(536, uchar(reserve));
    setShown(OneBoard, before);
    boardReports(0x02, 0x1F, relays);
    QCOMPARE(shownAll(OneBoard), after);
    if (relays == 0x18)
        QVERIFY(mLog->contains(QStringLiteral("Get Key: 536  reserve_val: %1").arg(reserve)));
}

void AirCondiTest::statusFrameOfOtherRelaysIsIgnored()
{
    setShown(OneBoard, "1000100");
    // A board none of the unit's relays is on.
    boardReports(0x03, 0x1F, 0x00);
    QVERIFY(!mLog->containsText("onCheckStatusChanged.at time.. 33"));
    // The unit's board, reporting relays of another device only.
    boardReports(0x02, 0x60, 0x00);
    QVERIFY(mLog->contains("onCheckStatusChanged.at time.. 33  Mark: 96"));
    QVERIFY(!mLog->contains("onCheckStatusChanged.at time.. 33"));
    QCOMPARE(shownAll(OneBoard), QStringLiteral("1000100"));
}

void AirCondiTest::twoBoardValvesAreReadEachOnItsOwnBoard()
{
    registry()->SetItemState(itemId(ThreeBoards, 15), 1);
    takeQueuedEntries();
    // The cool board's relay 2 belongs to another device.
    setrelaymapdata(0x1A, 0x03, 0xFF);
    recheck(ThreeBoards);
    QCOMPARE(shownAll(ThreeBoards), QStringLiteral("0001000"));

    // The heat relay on its own board turns on as well: no longer cool only.
    setrelaymapdata(0x1B, 0x02, 0xFF);
    recheck(ThreeBoards);
    QCOMPARE(shownAll(ThreeBoards), QStringLiteral("0000000"));
    // Both on after the cool command: the status frame keeps cool.
    boardReports(0x1B, 0x02, 0x02);
    QCOMPARE(shownAll(ThreeBoards), QStringLiteral("0001000"));
    QVERIFY(mLog->contains(QStringLiteral("Get Key: %1  reserve_val: 4").arg(0x1B * 256 + 2)));
}

void AirCondiTest::recheckFollowsTheRelayTable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("relays"); // board 2's relay byte before the recheck
    QTest::addColumn<int>("reported"); // reserve byte the board reported, 0 none
    QTest::addColumn<QString>("after");
    QTest::newRow("gear 2 alone") << 12 << 1 << 0x02 << 0 << "0100000";
    QTest::newRow("gear 2 with gear 1") << 12 << 1 << 0x03 << 0 << "0000000";
    QTest::newRow("gear 2 never switched") << 12 << 1 << 0x00 << 0 << "0000000";
    QTest::newRow("cool alone") << 15 << 1 << 0x08 << 0 << "0001000";
    QTest::newRow("cool with the heat relay") << 15 << 1 << 0x18 << 0 << "0000000";
    QTest::newRow("cool, board reported heat") << 15 << 1 << 0x00 << 5 << "0001000";
    QTest::newRow("heat alone") << 16 << 1 << 0x10 << 0 << "0000100";
    QTest::newRow("heat, board reported cool") << 16 << 1 << 0x00 << 4 << "0000100";
    QTest::newRow("power off, all relays off") << 17 << 1 << 0x00 << 0 << "0000001";
    QTest::newRow("power off, a gear still on") << 17 << 1 << 0x04 << 0 << "0000000";
    QTest::newRow("automatic: nothing to recheck") << 14 << 1 << 0x07 << 0 << "0000010";
}

void AirCondiTest::recheckFollowsTheRelayTable()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(int, relays);
    QFETCH(int, reported);
    QFETCH(QString, after);
    registry()->SetItemState(itemId(OneBoard, kind), state);
    takeQueuedEntries();
    setrelaymapdata(0x02, uchar(relays), 0xFF);
    if (reported != 0)
        setComReserveByte(536, uchar(reported));
    recheck(OneBoard);
    QCOMPARE(shownAll(OneBoard), after);
}

void AirCondiTest::sceneStepsWriteTheRememberedStates()
{
    device *unit = unitDevice(Sp3Apart);
    registry()->SetItemState(itemId(Sp3Apart, 15), 0);
    registry()->SetItemState(itemId(Sp3Apart, 11), 1);
    registry()->SetItemState(itemId(Sp3Apart, 17), 1);
    takeQueuedEntries();

    // Scene steps while the unit is off choose what power-on brings back.
    QCOMPARE(unit->DevSceneCtrl("3_gear", 150), 0);
    QCOMPARE(unit->DevSceneCtrl("heat", 0), 0);
    QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entryCommands(entries), frames("11:03>00 12:01>01 11:18>10/05"));
    QCOMPARE(entryDelays(entries), (QList<int>{150, 150, 0}));
    QCOMPARE(shownAll(Sp3Apart), QStringLiteral("0000001"));

    registry()->SetItemState(itemId(Sp3Apart, 17), 0);
    QCOMPARE(queued(), frames("11:03>00 12:01>01 11:18>10/05"));
    QCOMPARE(shownAll(Sp3Apart), QStringLiteral("0010100"));

    // "auto" records like a user command; a gear step then ends it.
    QCOMPARE(unit->DevSceneCtrl("auto", 0), 0);
    QVERIFY(GetArcAutoRunning(unitId(Sp3Apart)));
    QCOMPARE(shownAll(Sp3Apart), QStringLiteral("0000110"));
    QCOMPARE(unit->DevSceneCtrl("1_gear", 0), 0);
    QVERIFY(!GetArcAutoRunning(unitId(Sp3Apart)));
    QCOMPARE(shownAll(Sp3Apart), QStringLiteral("0000100"));
    takeQueuedEntries();

    // "poweroff" records, and an unknown step is refused inside the unit.
    QCOMPARE(unit->DevSceneCtrl("poweroff", 40), 0);
    QCOMPARE(shownAll(Sp3Apart), QStringLiteral("0000001"));
    QCOMPARE(entryDelays(takeQueuedEntries()), (QList<int>{40, 40, 40}));
    QCOMPARE(unit->DevSceneCtrl("fan", 0), 0);
    QVERIFY(queued().isEmpty());
}

void AirCondiTest::sceneStatusOfTheUnit_data()
{
    QTest::addColumn<QString>("states"); // gears, cool, heat, automatic, power
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    QTest::newRow("1_gear") << "1000000" << "1_gear" << 1;
    QTest::newRow("1_gear with gear 2") << "1100000" << "1_gear" << 0;
    QTest::newRow("2_gear") << "0100000" << "2_gear" << 1;
    QTest::newRow("3_gear") << "0010000" << "3_gear" << 1;
    QTest::newRow("3_gear, gear 1 shown") << "1000000" << "3_gear" << 0;
    QTest::newRow("cool") << "0001000" << "cool" << 1;
    QTest::newRow("cool with heat") << "0001100" << "cool" << 0;
    QTest::newRow("heat") << "0000100" << "heat" << 1;
    QTest::newRow("auto shows what it holds") << "0000020" << "auto" << 2;
    QTest::newRow("poweroff") << "0000001" << "poweroff" << 1;
    QTest::newRow("poweroff while on") << "1000000" << "poweroff" << 0;
    QTest::newRow("unknown action") << "1000000" << "fan" << 2;
    QTest::newRow("case counts") << "0001000" << "COOL" << 2;
}

void AirCondiTest::sceneStatusOfTheUnit()
{
    QFETCH(QString, states);
    QFETCH(QString, action);
    QFETCH(int, status);
    setShown(OneBoard, states);
    QCOMPARE(unitDevice(OneBoard)->DevSceneStatus(action), status);
    if (action == "poweroff") {
        QVERIFY(mLog->contains(QStringLiteral("devCAirCondi DevSceneStatus arcpower_cur_status:%1")
                                   .arg(status)));
    }
}

void AirCondiTest::relaysSharingABitGiveOneBitInTheMask_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sent");
    // Gear bits 01, 01 and 02 make mask 03, never 04; valve bits 08 and 08
    // make 08, never 10.
    QTest::newRow("gear 1") << 11 << 1 << "1D:03>01";
    QTest::newRow("gear 3") << 13 << 1 << "1D:03>02";
    QTest::newRow("cool on") << 15 << 1 << "1D:08>08/04";
    QTest::newRow("heat off") << 16 << 0 << "1D:08>00/05";
    QTest::newRow("power off") << 17 << 1 << "1D:08>00/04 1D:03>00";
}

void AirCondiTest::relaysSharingABitGiveOneBitInTheMask()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(QString, sent);
    const int valveKey = 0x1D * 256 + 0x08;
    setComReserveByte(valveKey, 0);
    SetArcCtrlModel(unitId(SharedBits), 4);
    registry()->SetItemState(itemId(SharedBits, kind), state);
    QCOMPARE(queued(), frames(sent));
    // The valve command's reserve byte is kept under the key that the
    // board's status frame will carry: its mask, with the shared bit once.
    if (kind == 15 || kind == 16)
        QCOMPARE(getComReserveByte(valveKey), kind == 15 ? 4 : 5);
}

void AirCondiTest::valveRowWithoutRelayNumberReadsOffAfterTheRecheck_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sent");
    // The valve without a relay has bit 0: only the other valve's bit is in
    // the mask, and nothing is switched on.
    QTest::newRow("cool") << int(CoolWithoutNumber) << 15 << "1E:10>00/04";
    QTest::newRow("heat") << int(HeatWithoutNumber) << 16 << "1F:08>00/05";
}

void AirCondiTest::valveRowWithoutRelayNumberReadsOffAfterTheRecheck()
{
    QFETCH(int, unit);
    QFETCH(int, kind);
    QFETCH(QString, sent);
    registry()->SetItemState(itemId(unit, kind), 1);
    QCOMPARE(queued(), frames(sent));
    // The command shows at once what was asked for...
    QCOMPARE(shown(unit, kind), 1);
    // ...and the recheck shows what the relays say: a valve without a relay
    // is never on, whatever the other valve's relay reads.
    recheck(unit);
    QCOMPARE(shownAll(unit), QStringLiteral("0000000"));
    setrelaymapdata(uchar(unit == CoolWithoutNumber ? 0x1E : 0x1F), 0xFF, 0xFF);
    registry()->SetItemState(itemId(unit, kind), 1);
    takeQueuedEntries();
    recheck(unit);
    QCOMPARE(shown(unit, kind), 0);
}

void AirCondiTest::powerOnOfARunningUnitKeepsTheNewerChoice_data()
{
    QTest::addColumn<bool>("poweredOnFirst"); // the unit was switched on again before the choice
    QTest::addColumn<QString>("choice");      // kinds chosen by the user, in order
    QTest::addColumn<QString>("after");
    // Off with gear 3 and cool saved; the user's newer choice is what stays.
    QTest::newRow("gear 2 and heat after power-on") << true << "12 16" << "0100100";
    QTest::newRow("gear 1 after power-on") << true << "11" << "1001000";
    QTest::newRow("gear 2 while off") << false << "12" << "0100000";
    QTest::newRow("heat while off") << false << "16" << "0000100";
}

void AirCondiTest::powerOnOfARunningUnitKeepsTheNewerChoice()
{
    QFETCH(bool, poweredOnFirst);
    QFETCH(QString, choice);
    QFETCH(QString, after);
    registry()->SetItemState(itemId(OneBoard, 13), 1);
    registry()->SetItemState(itemId(OneBoard, 15), 1);
    registry()->SetItemState(itemId(OneBoard, 17), 1);
    if (poweredOnFirst)
        registry()->SetItemState(itemId(OneBoard, 17), 0);
    QCOMPARE(shownAll(OneBoard), QString(poweredOnFirst ? "0011000" : "0000001"));
    for (const QString &kind : choice.split(' '))
        registry()->SetItemState(itemId(OneBoard, kind.toInt()), 1);
    QCOMPARE(shownAll(OneBoard), after);
    takeQueuedEntries();

    // A daily timer or a remote request switches the running unit on.
    registry()->SetItemState(itemId(OneBoard, 17), 0);
    QVERIFY(queued().isEmpty());
    QCOMPARE(shownAll(OneBoard), after);
}

KELVARA_TEST_MAIN(AirCondiTest)
#include "tst_aircondi.moc"
