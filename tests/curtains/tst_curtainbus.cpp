// Curtains end to end over the pseudo-terminal: commands leave as frames on
// the line in their order, boards answer with status frames, and the 2000 ms
// recheck runs on a real timer.

#include "busrig.h"
#include "devices/device.h"
#include "devices/relayslot.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

devicesManager *registry()
{
    return devicesManager::GetInstance();
}

QByteArray relayFrame(uchar board, uchar mask, uchar value, uchar reserve)
{
    return BusPeer::frame(0x01, board, 0x01, QByteArray().append(char(mask)).append(char(value)).append(char(reserve)));
}

QByteArray sentHex(const QList<BusPeer::Frame> &frames)
{
    QByteArray out;
    for (const BusPeer::Frame &f : frames)
        out += f.bytes.toHex() + ' ';
    return out;
}

// Item states of (open, close, stop).
QList<int> states(const char *open, const char *close, const char *stop)
{
    return {registry()->GetItemState(open), registry()->GetItemState(close),
            registry()->GetItemState(stop)};
}

} // namespace

class CurtainBusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void commandFramesReachTheBoardsInOrder_data();
    void commandFramesReachTheBoardsInOrder();
    void statusFramesShowTheRightItemAndTheOthersOff();
    void recheckDropsADirectionTheBoardNeverTook();
    void recheckKeepsADirectionTheBoardReported();
    void doublePulseStopPulsesTheRunningDirectionOnTheWire();

private:
    void command(const QString &itemid)
    {
        registry()->SetItemState(itemid, 1);
        mRechecksDoneAt = BusPeer::now() / 1000000 + kDeviceRecheckMs + 100;
    }
    // Rechecks act on whatever item of their device was commanded last, so a
    // test that follows states lets those of earlier tests run first.
    void waitForRechecks()
    {
        const qint64 left = mRechecksDoneAt - BusPeer::now() / 1000000;
        if (left > 0)
            QTest::qWait(int(left));
        mPeer.clear();
    }

    qint64 mRechecksDoneAt = 0;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
};

void CurtainBusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);

    // Latched on one board (relays 1 and 2 of board 4) and on two boards.
    registry()->InitDevicesData("bay", 20, "hall", 3, "0x0301", "", 21, "relay:0x04;index:0x01");
    registry()->InitDevicesData("bay", 20, "hall", 3, "0x0302", "", 22, "relay:0x04;index:0x02");
    registry()->InitDevicesData("bay", 20, "hall", 3, "0x0303", "", 23, "relay:0x04;index:0x00");
    registry()->InitDevicesData("patio", 21, "hall", 3, "0x0311", "", 21, "relay:0x0a;index:0x01");
    registry()->InitDevicesData("patio", 21, "hall", 3, "0x0312", "", 22, "relay:0x0b;index:0x01");
    registry()->InitDevicesData("patio", 21, "hall", 3, "0x0313", "", 23, "");
    // Pulse curtain on board 7, double pulse curtain on boards 0x0e and 0x0f.
    registry()->InitDevicesData("study", 22, "study", 5, "0x0321", "", 24, "relay:0x07;index:0x01");
    registry()->InitDevicesData("study", 22, "study", 5, "0x0322", "", 25, "relay:0x07;index:0x02");
    registry()->InitDevicesData("study", 22, "study", 5, "0x0323", "", 26, "relay:0x07;index:0x00");
    registry()->InitDevicesData("stage", 24, "hall", 6, "0x0341", "", 27, "relay:0x0e;index:0x01");
    registry()->InitDevicesData("stage", 24, "hall", 6, "0x0342", "", 28, "relay:0x0f;index:0x02");
    registry()->CreateAllDevices();

    registry()->InitSceneData("curtain stop", "0x0501", "", 1, "0", 24, "stop", 0);
    registry()->CreateAllScene();

    QVERIFY(startBusOn(mPeer));
}

void CurtainBusTest::init()
{
    QVERIFY(waitUntilSent());
    clearRelayTable();
    mPeer.clear();
    mLog->clear();
}

void CurtainBusTest::commandFramesReachTheBoardsInOrder_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::newRow("latched, one board, open") << "0x0301" << QList<QByteArray>{relayFrame(4, 0x03, 0x01, 0)};
    QTest::newRow("latched, one board, close") << "0x0302" << QList<QByteArray>{relayFrame(4, 0x03, 0x02, 0)};
    QTest::newRow("latched, one board, stop") << "0x0303" << QList<QByteArray>{relayFrame(4, 0x03, 0x00, 0)};
    QTest::newRow("latched, two boards, open")
        << "0x0311" << QList<QByteArray>{relayFrame(0x0b, 0x01, 0x00, 0), relayFrame(0x0a, 0x01, 0x01, 0)};
    QTest::newRow("latched, two boards, close")
        << "0x0312" << QList<QByteArray>{relayFrame(0x0a, 0x01, 0x00, 0), relayFrame(0x0b, 0x01, 0x01, 0)};
    QTest::newRow("latched, two boards, stop")
        << "0x0313" << QList<QByteArray>{relayFrame(0x0a, 0x01, 0x00, 0), relayFrame(0x0b, 0x01, 0x00, 0)};
    QTest::newRow("pulse, open") << "0x0321" << QList<QByteArray>{relayFrame(7, 0x01, 0x01, 1)};
    QTest::newRow("pulse, close") << "0x0322" << QList<QByteArray>{relayFrame(7, 0x02, 0x02, 2)};
    QTest::newRow("pulse, stop") << "0x0323" << QList<QByteArray>{relayFrame(7, 0x03, 0x03, 3)};
    QTest::newRow("double pulse, open") << "0x0341" << QList<QByteArray>{relayFrame(0x0e, 0x01, 0x01, 1)};
    QTest::newRow("double pulse, close") << "0x0342" << QList<QByteArray>{relayFrame(0x0f, 0x02, 0x02, 2)};
}

void CurtainBusTest::commandFramesReachTheBoardsInOrder()
{
    QFETCH(QString, itemid);
    QFETCH(QList<QByteArray>, frames);
    command(itemid);
    QVERIFY(mPeer.waitForFrames(frames.size(), 5000));
    QTest::qWait(150); // nothing more follows
    QByteArray expected;
    for (const QByteArray &f : frames)
        expected += f.toHex() + ' ';
    QCOMPARE(sentHex(mPeer.frames()), expected);
}

void CurtainBusTest::statusFramesShowTheRightItemAndTheOthersOff()
{
    waitForRechecks();
    // The latched curtain's board reports its open relay alone on...
    mPeer.write(BusPeer::statusFrame(0x04, 0x01, 0x03, 0x01));
    QTRY_COMPARE_WITH_TIMEOUT(states("0x0301", "0x0302", "0x0303"), (QList<int>{1, 0, 0}), 2000);
    // ...then its close relay alone.
    mPeer.write(BusPeer::statusFrame(0x04, 0x01, 0x03, 0x02));
    QTRY_COMPARE_WITH_TIMEOUT(states("0x0301", "0x0302", "0x0303"), (QList<int>{0, 1, 0}), 2000);
    // The two-board curtain hears from its close board.
    mPeer.write(BusPeer::statusFrame(0x0b, 0x01, 0x01, 0x01));
    QTRY_COMPARE_WITH_TIMEOUT(states("0x0311", "0x0312", "0x0313"), (QList<int>{0, 1, 0}), 2000);
    // The pulse curtain's relays both off: stopped.
    command("0x0321");
    QCOMPARE(states("0x0321", "0x0322", "0x0323"), (QList<int>{1, 0, 0}));
    mPeer.write(BusPeer::statusFrame(0x07, 0x01, 0x03, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(states("0x0321", "0x0322", "0x0323"), (QList<int>{0, 0, 1}), 2000);
    // None of the other boards' frames touched the first curtain.
    QCOMPARE(states("0x0301", "0x0302", "0x0303"), (QList<int>{0, 1, 0}));
    QVERIFY(mLog->containsText("devTickCurtain onCheckStatusChanged.at time.."));
}

void CurtainBusTest::recheckDropsADirectionTheBoardNeverTook()
{
    waitForRechecks();
    command("0x0302");
    QCOMPARE(states("0x0301", "0x0302", "0x0303"), (QList<int>{0, 1, 0}));
    QTest::qWait(1500);
    QCOMPARE(states("0x0301", "0x0302", "0x0303"), (QList<int>{0, 1, 0}));
    QTRY_COMPARE_WITH_TIMEOUT(states("0x0301", "0x0302", "0x0303"), (QList<int>{0, 0, 0}), 2000);
}

void CurtainBusTest::recheckKeepsADirectionTheBoardReported()
{
    waitForRechecks();
    command("0x0311");
    QVERIFY(mPeer.waitForFrames(2, 5000));
    // Each board reports the relay it was sent.
    mPeer.write(BusPeer::statusFrame(0x0b, 0x01, 0x01, 0x00));
    mPeer.write(BusPeer::statusFrame(0x0a, 0x01, 0x01, 0x01));
    QTest::qWait(2500);
    QCOMPARE(states("0x0311", "0x0312", "0x0313"), (QList<int>{1, 0, 0}));
}

void CurtainBusTest::doublePulseStopPulsesTheRunningDirectionOnTheWire()
{
    waitForRechecks();
    command("0x0342");
    QVERIFY(mPeer.waitForFrames(1, 5000));
    // The board reports the close relay running; the scene's stop step then
    // pulses that relay with the stop reserve.
    mPeer.write(BusPeer::statusFrame(0x0f, 0x01, 0x02, 0x02));
    // The status dispatch thread changes the curtain meanwhile: the device
    // is asked under the lock that every device call holds.
    const auto closeShown = [] {
        QMutexLocker locker(&devices_lock);
        return registry()->GetDeviceById(24)->DevSceneStatus("close");
    };
    QTRY_COMPARE_WITH_TIMEOUT(closeShown(), 1, 2000);
    registry()->SetItemState("0x0501", 1);
    QVERIFY(mPeer.waitForFrames(2, 5000));
    QCOMPARE(mPeer.frames().at(1).bytes.toHex(), relayFrame(0x0f, 0x02, 0x02, 3).toHex());
}

KELVARA_TEST_MAIN(CurtainBusTest)
#include "tst_curtainbus.moc"
