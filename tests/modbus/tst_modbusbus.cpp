// Modbus items end to end over the pseudo-terminal: switch commands leave as
// 12- and 13-byte frames, the Modbus thread polls one item per idle tick and
// pauses between rounds, and the peer answers like a gateway board.

#include "busrig.h"
#include "devices/devicesmanager.h"
#include "devices/modbusstatusthread.h"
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
// The poll timing of this test: one tick every 300 ms, four idle ticks of
// pause after each round (the panel's are 2000 ms and 100 ticks).
constexpr int kTickMs = 300;
constexpr int kPauseTicks = 4;
// Timers on a loaded machine fire late, never early; but the peer stamps a
// frame when it gets round to reading it, so a first frame read late makes
// a gap look shorter than the panel made it. Half a tick still tells one
// tick from none.
constexpr qint64 kEarly = 150 * kMs;
constexpr qint64 kLate = 1500 * kMs;

constexpr uchar kRead = 0x13;
constexpr uchar kWrite = 0x16;

QByteArray modbusFrame(uchar target, uchar type, const QByteArray &payload)
{
    return BusPeer::frame(0x01, target, type, payload);
}

// The poll frames of the items B (port 2 of gateway 0x20) and C (port 0 of
// gateway 0x21).
const QByteArray kPollB = modbusFrame(0x20, kRead, QByteArray::fromHex("0202000a0001"));
const QByteArray kPollC = modbusFrame(0x21, kRead, QByteArray::fromHex("0300020001"));

QList<BusPeer::Frame> framesOfType(const QList<BusPeer::Frame> &frames, uchar type)
{
    QList<BusPeer::Frame> out;
    for (const BusPeer::Frame &f : frames) {
        if (f.bytes.size() > 5 && uchar(f.bytes.at(5)) == type)
            out << f;
    }
    return out;
}

} // namespace

class ModbusBusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void switchFramesOnPortZeroAndOnAnotherPort_data();
    void switchFramesOnPortZeroAndOnAnotherPort();
    void pollIsAnsweredLikeAGatewayBoard();
    void pollsOneItemPerTickThenPauseForIdleTicks();

private:
    // Waits for the next poll frame equal to `frame` that arrives after `after`.
    bool waitForPoll(const QByteArray &frame, qint64 after, BusPeer::Frame *out, int timeoutMs);

    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
};

void ModbusBusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);

    // A: a switch with a write entry only (its poll tick sends nothing).
    registry()->InitDevicesData("valve", 0x40, "plant", 4, "0x0401", "", 41,
        "type:1;cmd:0x16;port:0;relay:0x20;addr:0x01;reg:0001;data:0001;statu:1;dt:0;len:0");
    // B: a switch on port 2, on when its register reads 3.
    registry()->InitDevicesData("pump", 0x41, "plant", 4, "0x0402", "", 42,
        "type:1;cmd:0x16;port:2;relay:0x20;addr:0x02;reg:0010;data:0255;statu:3;dt:0;len:0");
    registry()->InitDevicesData("pump", 0x41, "plant", 4, "0x0402", "", 42,
        "type:2;cmd:0x13;port:2;relay:0x20;addr:0x02;reg:0010;data:0001;statu:3;dt:0;len:0");
    // C: a value with one decimal on port 0.
    registry()->InitDevicesData("tank", 0x42, "plant", 4, "0x0403", "", 43,
        "type:2;cmd:0x13;port:0;relay:0x21;addr:0x03;reg:0002;data:0001;statu:-1;dt:1;len:1");
    registry()->CreateAllDevices();

    QVERIFY(startBusOn(mPeer));
    modbusstatusthread *poll = comManager::GetInstance()->modbusStatusThread();
    QVERIFY(poll);
    poll->setTiming(kTickMs, kPauseTicks, modbusstatusthread::kNoModbusMs);
}

bool ModbusBusTest::waitForPoll(const QByteArray &frame, qint64 after, BusPeer::Frame *out,
                                int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        for (const BusPeer::Frame &f : framesOfType(mPeer.frames(), kRead)) {
            if (f.arrivalNs > after && f.bytes == frame) {
                *out = f;
                return true;
            }
        }
        QTest::qWait(10);
    }
    return false;
}

void ModbusBusTest::switchFramesOnPortZeroAndOnAnotherPort_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("port 0: 12 bytes")
        << "0x0401" << modbusFrame(0x20, kWrite, QByteArray::fromHex("0100010001"));
    QTest::newRow("port 2: 13 bytes")
        << "0x0402" << modbusFrame(0x20, kWrite, QByteArray::fromHex("0202000a0237"));
}

void ModbusBusTest::switchFramesOnPortZeroAndOnAnotherPort()
{
    QFETCH(QString, itemid);
    QFETCH(QByteArray, frame);
    mPeer.clear();
    registry()->SetItemState(itemid, 1);
    QTRY_COMPARE_WITH_TIMEOUT(framesOfType(mPeer.frames(), kWrite).size(), 1, 5000);
    QCOMPARE(framesOfType(mPeer.frames(), kWrite).first().bytes.toHex(' '), frame.toHex(' '));
    QCOMPARE(registry()->GetItemState(itemid), 1);
}

void ModbusBusTest::pollIsAnsweredLikeAGatewayBoard()
{
    BusPeer::Frame poll;
    QVERIFY(waitForPoll(kPollC, BusPeer::now(), &poll, 15000));
    QCOMPARE(poll.bytes.size(), 12);
    mPeer.write(BusPeer::modbusReply(0x21, 0x01, kRead, -1, 0x03, 0x00, 0x02, 0x01, 0x02));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetModbusVal("0x0403"), 25.8f, 5000);

    QVERIFY(waitForPoll(kPollB, BusPeer::now(), &poll, 15000));
    QCOMPARE(poll.bytes.size(), 13);
    registry()->SetItemState("0x0402", 0);
    mPeer.write(BusPeer::modbusReply(0x20, 0x01, kRead, 2, 0x02, 0x00, 0x0a, 0x00, 0x03));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0402"), 1, 5000);
    QVERIFY(mLog->contains("onCheckModbusStatusChanged find data"));
}

void ModbusBusTest::pollsOneItemPerTickThenPauseForIdleTicks()
{
    // A round polls A (nothing to send), B and C on three ticks; then four
    // idle ticks pass without a poll, and the next tick polls A again, so B
    // follows C after six ticks.
    BusPeer::Frame b1, c1, b2, c2;
    QVERIFY(waitForPoll(kPollB, BusPeer::now(), &b1, 15000));
    QVERIFY(waitForPoll(kPollC, b1.arrivalNs, &c1, 5000));
    // Replies handled during the pause don't count as ticks.
    for (int i = 0; i < 5; ++i) {
        mPeer.write(BusPeer::modbusReply(0x21, 0x01, kRead, -1, 0x03, 0x00, 0x02, 0x00, uchar(i)));
        QTest::qWait(100);
    }
    QVERIFY(waitForPoll(kPollB, c1.arrivalNs, &b2, 10000));
    QVERIFY(waitForPoll(kPollC, b2.arrivalNs, &c2, 5000));

    const qint64 tick = kTickMs * kMs;
    for (qint64 inRound : {c1.arrivalNs - b1.arrivalNs, c2.arrivalNs - b2.arrivalNs}) {
        QVERIFY2(inRound >= tick - kEarly && inRound <= tick + kLate,
                 qPrintable(QString::number(inRound / kMs)));
    }
    const qint64 betweenRounds = b2.arrivalNs - c1.arrivalNs;
    QVERIFY2(betweenRounds >= (kPauseTicks + 2) * tick - kEarly
                 && betweenRounds <= (kPauseTicks + 2) * tick + kLate,
             qPrintable(QString::number(betweenRounds / kMs)));
    // Nothing else was polled in between.
    int polls = 0;
    for (const BusPeer::Frame &f : framesOfType(mPeer.frames(), kRead))
        polls += f.arrivalNs > c1.arrivalNs && f.arrivalNs < b2.arrivalNs ? 1 : 0;
    QCOMPARE(polls, 0);
    QCOMPARE(registry()->GetModbusVal("0x0403"), 0.4f);
}

KELVARA_TEST_MAIN(ModbusBusTest)
#include "tst_modbusbus.moc"
