// A light and its scenes end to end over the pseudo-terminal: commands leave
// as frames on the line, boards answer with status frames, and the 2000 ms
// device and 3000 ms scene rechecks run on real timers.

#include "busrig.h"
#include "devices/device.h"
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

constexpr qint64 kMs = 1000 * 1000;

} // namespace

class LightBusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void onAndOffFramesReachTheBoard();
    void recheckFallsBackWithoutStatusFrame();
    void recheckHoldsWithTheBoardsStatusFrame();
    void statusFrameReachesOnlyTheLightsOfItsBoard();
    void scenePausesAreKeptOnTheWire();
    void broadcastStepIsTheScenesLastFrame();
    void sceneCheckAfterThreeSeconds_data();
    void sceneCheckAfterThreeSeconds();
    void settledSceneIgnoresFramesToThePanelWhileCurrent();

private:
    void setShown(int deviceId, const QString &itemid, int state)
    {
        QMutexLocker locker(&devices_lock);
        registry()->GetDeviceById(uchar(deviceId))->SetGroupItemStatus(itemid, state);
    }

    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
};

void LightBusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);

    registry()->InitDevicesData("ceiling", 1, "hall", 1, "0x0101", "", 8, "relay:0x05;index:0x03");
    registry()->InitDevicesData("lamp", 2, "hall", 1, "0x0102", "", 8, "relay:0x05;index:0x01");
    registry()->InitDevicesData("desk", 3, "study", 1, "0x0103", "", 8, "relay:0x06;index:0x02");
    registry()->InitDevicesData("porch", 4, "door", 1, "0x0104", "", 8, "relay:0x07;index:0x01");
    registry()->CreateAllDevices();

    registry()->InitSceneData("reading", "0x0201", "", 1, "0", 1, "on", 200);
    registry()->InitSceneData("reading", "0x0201", "", 1, "1", 3, "on", 0);
    registry()->InitSceneData("reading", "0x0201", "", 1, "2", 2, "off", 100);
    registry()->InitSceneData("leave", "0x0202", "", 1, "0", 1, "on", 0);
    registry()->InitSceneData("leave", "0x0202", "", 1, "1", 0xFF, "", 150);
    registry()->InitSceneData("leave", "0x0202", "", 1, "2", 2, "on", 0);
    registry()->InitSceneData("porch", "0x0203", "", 1, "0", 4, "on", 0);
    registry()->CreateAllScene();

    QVERIFY(startBusOn(mPeer));
}

void LightBusTest::init()
{
    // Rechecks armed by the test before have run by now.
    QTest::qWait(50);
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    clearRelayTable();
    mPeer.clear();
    mLog->clear();
}

void LightBusTest::onAndOffFramesReachTheBoard()
{
    registry()->SetItemState("0x0101", 1);
    registry()->SetItemState("0x0101", 0);
    QVERIFY(mPeer.waitForFrames(2, 5000));
    const QList<BusPeer::Frame> frames = mPeer.frames();
    QCOMPARE(frames.at(0).bytes.toHex(), BusPeer::frame(0x01, 0x05, 0x01, QByteArray::fromHex("040400")).toHex());
    QCOMPARE(frames.at(1).bytes.toHex(), BusPeer::frame(0x01, 0x05, 0x01, QByteArray::fromHex("040000")).toHex());
}

void LightBusTest::recheckFallsBackWithoutStatusFrame()
{
    registry()->SetItemState("0x0102", 1);
    QCOMPARE(registry()->GetItemState("0x0102"), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    // The board never answers: after the recheck the light reads off.
    QTest::qWait(1500);
    QCOMPARE(registry()->GetItemState("0x0102"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0102"), 0, 2000);
}

void LightBusTest::recheckHoldsWithTheBoardsStatusFrame()
{
    registry()->SetItemState("0x0101", 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    // The board reports relays 3 and 4 (mask 0x0C): 3 on, 4 off.
    mPeer.write(BusPeer::statusFrame(0x05, 0x01, 0x0C, 0x04));
    QTest::qWait(2500);
    QCOMPARE(registry()->GetItemState("0x0101"), 1);
    QVERIFY(mLog->contains("devLight onCheckStatusChanged.at time.. 1"));
}

void LightBusTest::statusFrameReachesOnlyTheLightsOfItsBoard()
{
    setShown(1, "0x0101", 0);
    setShown(3, "0x0103", 0);
    // Board 6 reports relay 2 on and relay 3 off.
    mPeer.write(BusPeer::statusFrame(0x06, 0x01, 0x06, 0x02));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0103"), 1, 2000);
    QCOMPARE(registry()->GetItemState("0x0101"), 0);
    // Board 5 then reports relay 3 on although the light was commanded off.
    registry()->SetItemState("0x0101", 0);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    mPeer.write(BusPeer::statusFrame(0x05, 0x01, 0x04, 0x04));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0101"), 1, 2000);
}

void LightBusTest::scenePausesAreKeptOnTheWire()
{
    const qint64 commandAt = BusPeer::now();
    registry()->SetItemState("0x0201", 1);
    QVERIFY(mPeer.waitForFrames(3, 5000));
    const QList<BusPeer::Frame> frames = mPeer.frames();
    const QList<RelayCommand> sent = relayCommands(frames);
    QCOMPARE(sent.at(0), relayCommand(0x01, 0x05, 0x04, 0x04));
    QCOMPARE(sent.at(1), relayCommand(0x01, 0x06, 0x02, 0x02));
    QCOMPARE(sent.at(2), relayCommand(0x01, 0x05, 0x01, 0x00));
    // The first step's pause of 200 ms lies between the command and the
    // second frame. Measured from the command, a late read of the first
    // frame under load can't make it look shorter.
    QVERIFY(frames.at(1).arrivalNs - commandAt >= 200 * kMs);
    QTest::qWait(3500); // let the scene's check pass before the next test
}

void LightBusTest::broadcastStepIsTheScenesLastFrame()
{
    registry()->SetItemState("0x0202", 1);
    QVERIFY(mPeer.waitForFrames(2, 5000));
    QTest::qWait(400);
    const QList<BusPeer::Frame> frames = mPeer.frames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(decodeRelayCommand(frames.at(0).bytes), relayCommand(0x01, 0x05, 0x04, 0x04));
    QCOMPARE(frames.at(1).bytes.toHex(), BusPeer::frame(0x01, 0xFF, 0x01, QByteArray::fromHex("ff0000")).toHex());
    QCOMPARE(registry()->GetItemState("0x0202"), 1);
    QCOMPARE(getCurSceneItemID(), QStringLiteral("0x0202"));
}

void LightBusTest::sceneCheckAfterThreeSeconds_data()
{
    QTest::addColumn<bool>("boardAnswers");
    QTest::addColumn<int>("status");
    QTest::newRow("board reports the light on") << true << 1;
    QTest::newRow("board never answers") << false << 0;
}

void LightBusTest::sceneCheckAfterThreeSeconds()
{
    QFETCH(bool, boardAnswers);
    QFETCH(int, status);
    setShown(4, "0x0104", 0);
    registry()->SetItemState("0x0203", 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    if (boardAnswers)
        mPeer.write(BusPeer::statusFrame(0x07, 0x01, 0x01, 0x01));
    QTest::qWait(2500);
    QCOMPARE(registry()->GetItemState("0x0203"), 1);
    QTest::qWait(1000);
    QCOMPARE(registry()->GetItemState("0x0203"), status);
}

void LightBusTest::settledSceneIgnoresFramesToThePanelWhileCurrent()
{
    setShown(4, "0x0104", 0);
    registry()->SetItemState("0x0203", 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    mPeer.write(BusPeer::statusFrame(0x07, 0x01, 0x01, 0x01));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0104"), 1, 2000);
    QTest::qWait(3300);
    QCOMPARE(registry()->GetItemState("0x0203"), 1);

    // The porch light goes off; the board tells the panel: the scene is
    // current, so that frame is not taken as a reason to re-evaluate.
    mPeer.write(BusPeer::statusFrame(0x07, 0x01, 0x01, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0104"), 0, 2000);
    QTest::qWait(200);
    QCOMPARE(registry()->GetItemState("0x0203"), 1);

    // The same news addressed elsewhere re-evaluates it.
    mPeer.write(BusPeer::statusFrame(0x07, 0x09, 0x01, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0203"), 0, 2000);
}

KELVARA_TEST_MAIN(LightBusTest)
#include "tst_lightbus.moc"
