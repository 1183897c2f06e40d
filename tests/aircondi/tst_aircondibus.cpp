// The fan-coil air conditioner end to end over the pseudo-terminal: commands
// leave as frames on the line in order and with their pauses, boards answer
// with status frames, and the 2000 ms recheck runs on a real timer.

#include "aircondifixture.h"
#include "busrig.h"
#include "devices/device.h"
#include "devices/relayslot.h"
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

constexpr qint64 kMs = 1000 * 1000;

// Frames queued with 20 ms pauses: the send thread writes each one no sooner
// than 20 ms after the one before, so the last of n frames cannot reach the
// board before 20 * (n - 1) ms have passed since the command. (Gaps between
// single arrivals would depend on when the peer's reader gets to run.)
bool spacedSince(qint64 commandNs, const QList<BusPeer::Frame> &wire)
{
    return !wire.isEmpty() && wire.last().arrivalNs - commandNs >= 20 * kMs * (wire.size() - 1);
}

enum Unit { OneBoard = 1, ThreeBoards = 2 };

uchar unitId(int unit)
{
    return uchar(0x30 + unit);
}

} // namespace

class AirCondiBusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandFramesReachTheBoardsInOrder_data();
    void commandFramesReachTheBoardsInOrder();
    void powerOffThenOnRestoresWithSpacedFrames();
    void secondPowerOffResendsAndKeepsTheSavedSettings();
    void boardReportingEveryRelayOffShowsPowerOff();
    void recheckAfterTwoSeconds_data();
    void recheckAfterTwoSeconds();
    void boardConfirmingTheAutomaticGearKeepsTheAutomaticMode();

private:
    QList<RelayCommand> waitForCommands(int count)
    {
        if (!mPeer.waitForFrames(count, 5000))
            return {};
        QTest::qWait(100); // nothing more may follow
        return relayCommands(mPeer.frames());
    }

    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
};

void AirCondiBusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(kPanel);
    addUnit(unitId(OneBoard), OneBoard, {0x02, 1}, {0x02, 2}, {0x02, 3}, {0x02, 4}, {0x02, 5});
    addUnit(unitId(ThreeBoards), ThreeBoards, {0x17, 1}, {0x18, 2}, {0x19, 3}, {0x1A, 1},
            {0x1B, 2});
    // The automatic mode stays out of these tests.
    registry()->SetArcAutoPeriod(24 * 3600 * 1000);
    registry()->CreateAllDevices();
    QVERIFY(startBusOn(mPeer));
}

void AirCondiBusTest::init()
{
    // Rechecks armed before have run by now and the line is quiet.
    QTest::qWait(50);
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    clearRelayTable();
    mPeer.clear();
    mLog->clear();
}

void AirCondiBusTest::cleanup()
{
    // Let the recheck of the test's last command run before the next test.
    QTest::qWait(kDeviceRecheckMs + 100);
}

void AirCondiBusTest::commandFramesReachTheBoardsInOrder_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sent");
    QTest::newRow("one board, gear 2") << int(OneBoard) << 12 << "02:07>02";
    QTest::newRow("one board, cool") << int(OneBoard) << 15 << "02:18>08/04";
    QTest::newRow("one board, heat") << int(OneBoard) << 16 << "02:18>10/05";
    QTest::newRow("three boards, gear 3") << int(ThreeBoards) << 13
                                          << "17:01>00 18:02>00 19:04>04";
    QTest::newRow("two valve boards, cool") << int(ThreeBoards) << 15
                                            << "1B:02>00/04 1A:01>01/04";
    QTest::newRow("two valve boards, heat") << int(ThreeBoards) << 16
                                            << "1A:01>00/05 1B:02>02/05";
}

void AirCondiBusTest::commandFramesReachTheBoardsInOrder()
{
    QFETCH(int, unit);
    QFETCH(int, kind);
    QFETCH(QString, sent);
    registry()->SetItemState(itemId(unit, kind), 1);
    const QList<RelayCommand> expected = frames(sent);
    QCOMPARE(waitForCommands(expected.size()), expected);
    QCOMPARE(registry()->GetItemState(itemId(unit, kind)), 1);
}

void AirCondiBusTest::powerOffThenOnRestoresWithSpacedFrames()
{
    registry()->SetItemState(itemId(ThreeBoards, 16), 1);
    registry()->SetItemState(itemId(ThreeBoards, 12), 1);
    QVERIFY(mPeer.waitForFrames(5, 5000));
    QTest::qWait(100);
    mPeer.clear();

    registry()->SetItemState(itemId(ThreeBoards, 17), 1);
    QCOMPARE(waitForCommands(5),
             frames("1A:01>00/05 1B:02>00/05 18:02>00 19:04>00 17:01>00"));
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 17)), 1);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 12)), 0);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 16)), 0);
    mPeer.clear();

    const qint64 command = BusPeer::now();
    registry()->SetItemState(itemId(ThreeBoards, 17), 0);
    QCOMPARE(waitForCommands(5),
             frames("17:01>00 19:04>00 18:02>02 1A:01>00/05 1B:02>02/05"));
    QVERIFY(spacedSince(command, mPeer.frames()));
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 17)), 0);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 12)), 1);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 16)), 1);
}

void AirCondiBusTest::secondPowerOffResendsAndKeepsTheSavedSettings()
{
    registry()->SetItemState(itemId(OneBoard, 15), 1);
    registry()->SetItemState(itemId(OneBoard, 13), 1);
    QVERIFY(mPeer.waitForFrames(2, 5000));
    QTest::qWait(100);
    mPeer.clear();

    registry()->SetItemState(itemId(OneBoard, 17), 1);
    registry()->SetItemState(itemId(OneBoard, 17), 1);
    QCOMPARE(waitForCommands(4), frames("02:18>00/04 02:07>00 02:18>00/04 02:07>00"));
    mPeer.clear();

    registry()->SetItemState(itemId(OneBoard, 17), 0);
    QCOMPARE(waitForCommands(2), frames("02:07>04 02:18>08/04"));
    QCOMPARE(registry()->GetItemState(itemId(OneBoard, 13)), 1);
    QCOMPARE(registry()->GetItemState(itemId(OneBoard, 15)), 1);
}

void AirCondiBusTest::boardReportingEveryRelayOffShowsPowerOff()
{
    registry()->SetItemState(itemId(OneBoard, 12), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(registry()->GetItemState(itemId(OneBoard, 17)), 0);
    // Someone switches the unit off at the wall: the board reports relays
    // 1 to 5 off. The power item's state 1 means off.
    mPeer.write(BusPeer::statusFrame(0x02, kPanel, 0x1F, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState(itemId(OneBoard, 17)), 1, 2000);
    QCOMPARE(registry()->GetItemState(itemId(OneBoard, 12)), 0);
}

void AirCondiBusTest::recheckAfterTwoSeconds_data()
{
    QTest::addColumn<bool>("boardAnswers");
    QTest::addColumn<int>("gear2");
    QTest::newRow("board reports gear 2 on") << true << 1;
    QTest::newRow("board never answers") << false << 0;
}

void AirCondiBusTest::recheckAfterTwoSeconds()
{
    QFETCH(bool, boardAnswers);
    QFETCH(int, gear2);
    registry()->SetItemState(itemId(OneBoard, 12), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    if (boardAnswers)
        mPeer.write(BusPeer::statusFrame(0x02, kPanel, 0x07, 0x02));
    QTest::qWait(1500);
    QCOMPARE(registry()->GetItemState(itemId(OneBoard, 12)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState(itemId(OneBoard, 12)), gear2, 2000);
    QTest::qWait(700);
    QCOMPARE(registry()->GetItemState(itemId(OneBoard, 12)), gear2);
}

void AirCondiBusTest::boardConfirmingTheAutomaticGearKeepsTheAutomaticMode()
{
    const uchar id = unitId(ThreeBoards);
    registry()->SetItemState(itemId(ThreeBoards, 14), 1);
    QVERIFY(GetArcAutoRunning(id));
    const qint64 command = BusPeer::now();
    registry()->SetArcAutoCtrl(id, 1, 1);
    registry()->SetArcAutoCtrl(id, 4, 1);
    QCOMPARE(waitForCommands(5), frames("18:02>00 19:04>00 17:01>01 1B:02>00/04 1A:01>01/04"));
    QVERIFY(spacedSince(command, mPeer.frames()));

    // The boards confirm the cool valve and the gear the automatic mode chose.
    mPeer.write(BusPeer::statusFrame(0x1A, kPanel, 0x01, 0x01));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState(itemId(ThreeBoards, 15)), 1, 2000);
    mPeer.write(BusPeer::statusFrame(0x17, kPanel, 0x01, 0x01));
    QVERIFY(mLog->waitFor("isChange:false 1", 2000));
    QVERIFY(GetArcAutoRunning(id));
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 14)), 1);

    // Gear 2 switched on at the unit while gear 1 goes off: a manual change.
    mPeer.write(BusPeer::statusFrame(0x17, kPanel, 0x01, 0x00));
    mPeer.write(BusPeer::statusFrame(0x18, kPanel, 0x02, 0x02));
    QVERIFY(mLog->waitFor("isChange:true 2", 2000));
    QTRY_VERIFY_WITH_TIMEOUT(!GetArcAutoRunning(id), 2000);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 14)), 0);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 12)), 1);
    QCOMPARE(registry()->GetItemState(itemId(ThreeBoards, 15)), 1);
}

KELVARA_TEST_MAIN(AirCondiBusTest)
#include "tst_aircondibus.moc"
