// The device layer under load, over the pseudo-terminal: the GUI thread
// switches lights, a curtain, a fan-coil unit and a Modbus switch while the
// boards flood the line with status frames and the gateway with Modbus
// replies, and the Modbus thread polls without pause. Every command still
// leaves whole and in order, nothing locks up, and once the flood is over
// the items show what the boards reported last.

#include "busrig.h"
#include "devices/devicesmanager.h"
#include "devices/modbusstatusthread.h"
#include "devices/relayslot.h"
#include "devices/shareprovider.h"
#include "testmain.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

devicesManager *registry()
{
    return devicesManager::GetInstance();
}

constexpr uchar kPanel = 0x01;
constexpr uchar kLights = 0x05;  // lights 0x0101 to 0x0104 on relays 1 to 4
constexpr uchar kCurtain = 0x04; // latched curtain 0x0301 / 0x0302 / 0x0303 on relays 1 and 2
constexpr uchar kFanCoil = 0x02; // gears 0x0211 to 0x0213 on relays 1 to 3, cool 4, heat 5
constexpr uchar kGateway = 0x20; // Modbus switch 0x0401, slave 1, register 0001
constexpr uchar kValues = 0x21;  // Modbus value 0x0403, slave 3, register 0002, one decimal
constexpr uchar kRead = 0x13;
constexpr uchar kWrite = 0x16;

constexpr int kFloodRounds = 400;
constexpr int kCommands = 240;

struct Command
{
    const char *itemid;
    int state;
    QByteArray frames; // what must reach the line for it, in order
};

QByteArray relayFrame(uchar board, uchar mask, uchar value, uchar reserve = 0)
{
    return BusPeer::frame(kPanel, board, 0x01,
                          QByteArray().append(char(mask)).append(char(value)).append(char(reserve)));
}

// Commands whose frames don't depend on what the items show.
QList<Command> commandCycle()
{
    const QByteArray modbusWrite =
        BusPeer::frame(kPanel, kGateway, kWrite, QByteArray::fromHex("0100010001"));
    return {
        {"0x0101", 1, relayFrame(kLights, 0x01, 0x01)},
        {"0x0212", 1, relayFrame(kFanCoil, 0x07, 0x02)},
        {"0x0302", 1, relayFrame(kCurtain, 0x03, 0x02)},
        {"0x0401", 1, modbusWrite},
        {"0x0103", 1, relayFrame(kLights, 0x04, 0x04)},
        {"0x0216", 1, relayFrame(kFanCoil, 0x18, 0x10, 5)},
        {"0x0101", 0, relayFrame(kLights, 0x01, 0x00)},
        {"0x0401", 0, QByteArray()}, // switching off writes nothing
        {"0x0301", 1, relayFrame(kCurtain, 0x03, 0x01)},
        {"0x0213", 1, relayFrame(kFanCoil, 0x07, 0x04)},
        {"0x0215", 1, relayFrame(kFanCoil, 0x18, 0x08, 4)},
        {"0x0104", 1, relayFrame(kLights, 0x08, 0x08)},
        {"0x0303", 1, relayFrame(kCurtain, 0x03, 0x00)},
        {"0x0104", 0, relayFrame(kLights, 0x08, 0x00)},
    };
}

QByteArray commandBytes(const QList<BusPeer::Frame> &frames)
{
    QByteArray out;
    for (const BusPeer::Frame &f : frames) {
        const uchar type = f.bytes.size() > 5 ? uchar(f.bytes.at(5)) : 0;
        if (type != kRead)
            out += f.bytes;
    }
    return out;
}

} // namespace

class BusStressTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commandsGoOutWholeWhileTheBoardsFloodTheLine();

private:
    BusPeer mPeer;
};

void BusStressTest::initTestCase()
{
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(kPanel);
    for (int relay = 1; relay <= 4; ++relay) {
        registry()->InitDevicesData("light", uchar(relay), "hall", 1,
                                    QStringLiteral("0x010%1").arg(relay), "", 8,
                                    QStringLiteral("relay:0x05;index:0x0%1").arg(relay));
    }
    registry()->InitDevicesData("curtain", 20, "hall", 3, "0x0301", "", 21, "relay:0x04;index:0x01");
    registry()->InitDevicesData("curtain", 20, "hall", 3, "0x0302", "", 22, "relay:0x04;index:0x02");
    registry()->InitDevicesData("curtain", 20, "hall", 3, "0x0303", "", 23, "");
    for (int kind = 11; kind <= 17; ++kind) {
        const int relay = kind <= 13 ? kind - 10 : kind - 11;
        const bool hasRelay = kind != 14 && kind != 17;
        registry()->InitDevicesData("fan coil", 0x30, "hall", 2, QStringLiteral("0x02%1").arg(kind),
                                    "", kind,
                                    hasRelay ? QStringLiteral("relay:0x02;index:0x0%1").arg(relay)
                                             : QString());
    }
    registry()->InitDevicesData("pump", 0x40, "plant", 4, "0x0401", "g", 41,
        "type:1;cmd:0x16;port:0;relay:0x20;addr:0x01;reg:0001;data:0001;statu:1;dt:0;len:0");
    registry()->InitDevicesData("pump", 0x40, "plant", 4, "0x0401", "g", 41,
        "type:2;cmd:0x13;port:0;relay:0x20;addr:0x01;reg:0001;data:0001;statu:1;dt:0;len:0");
    registry()->InitDevicesData("tank", 0x42, "plant", 4, "0x0403", "", 43,
        "type:2;cmd:0x13;port:0;relay:0x21;addr:0x03;reg:0002;data:0001;statu:-1;dt:1;len:1");
    registry()->InitGroupData("g", "plant", 1, "0x0401", 0, 0);
    registry()->InitGroupData("g", "plant", 1, "0x0101", 0, 0);
    registry()->SetArcAutoPeriod(24 * 3600 * 1000);
    registry()->CreateAllDevices();

    QVERIFY(startBusOn(mPeer));
    // The Modbus thread polls on every tick and never pauses; a tick is
    // still longer than the pause the send thread makes after a poll, so
    // the polls don't pile up in the send queue.
    comManager::GetInstance()->modbusStatusThread()->setTiming(50, 0,
                                                               modbusstatusthread::kNoModbusMs);
}

void BusStressTest::commandsGoOutWholeWhileTheBoardsFloodTheLine()
{
    std::atomic<bool> flooding{true};
    std::thread board([this, &flooding] {
        for (int i = 0; i < kFloodRounds; ++i) {
            mPeer.write(BusPeer::statusFrame(kLights, kPanel, 0x0F, uchar(i & 0x0F)));
            mPeer.write(BusPeer::statusFrame(kFanCoil, kPanel, 0x1F, uchar(1u << (i % 5))));
            mPeer.write(BusPeer::statusFrame(kCurtain, kPanel, 0x03, uchar(i & 0x03)));
            mPeer.write(BusPeer::modbusReply(kValues, kPanel, kRead, -1, 0x03, 0x00, 0x02,
                                             uchar(i >> 8), uchar(i)));
            mPeer.write(BusPeer::modbusReply(kGateway, kPanel, kRead, -1, 0x01, 0x00, 0x01, 0x00,
                                             uchar(i & 1)));
        }
        flooding = false;
    });

    // The GUI thread's side: commands and state reads as the pages make
    // them, with the event loop running the rechecks in between.
    // They go on until the panel has taken in the whole flood, which ends
    // with the value reply of the last round.
    const float lastFloodValue = float(kFloodRounds - 1) / 10.0f;
    const QList<Command> cycle = commandCycle();
    QByteArray expected;
    int issued = 0;
    QElapsedTimer running;
    running.start();
    while (issued < kCommands || flooding || registry()->GetModbusVal("0x0403") != lastFloodValue) {
        QVERIFY2(running.elapsed() < 120000, "the flood was never taken in");
        const Command &c = cycle.at(issued % cycle.size());
        registry()->SetItemState(c.itemid, c.state);
        expected += c.frames;
        for (const Command &read : cycle)
            registry()->GetItemState(read.itemid);
        ++issued;
        QTest::qWait(2);
    }
    board.join();
    const qint64 lastCommandAt = BusPeer::now();

    QVERIFY(waitUntilSent(30000));
    QTRY_COMPARE_WITH_TIMEOUT(commandBytes(mPeer.frames()).size(), expected.size(), 30000);
    QCOMPARE(commandBytes(mPeer.frames()).toHex(' '), expected.toHex(' '));
    QCOMPARE(mPeer.strayBytes().toHex(' '), QByteArray());

    // Every recheck armed by the commands runs before the boards' last word.
    const qint64 sinceMs = (BusPeer::now() - lastCommandAt) / 1000000;
    QTest::qWait(int(qMax<qint64>(0, kDeviceRecheckMs + 500 - sinceMs)));
    mPeer.write(BusPeer::statusFrame(kLights, kPanel, 0x0F, 0x05));
    mPeer.write(BusPeer::statusFrame(kFanCoil, kPanel, 0x1F, 0x12));
    mPeer.write(BusPeer::statusFrame(kCurtain, kPanel, 0x03, 0x02));
    mPeer.write(BusPeer::modbusReply(kValues, kPanel, kRead, -1, 0x03, 0x00, 0x02, 0x00, 0xFA));
    mPeer.write(BusPeer::modbusReply(kGateway, kPanel, kRead, -1, 0x01, 0x00, 0x01, 0x00, 0x01));

    const auto states = [](const QStringList &items) {
        QList<int> out;
        for (const QString &item : items)
            out << registry()->GetItemState(item);
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(states({"0x0101", "0x0102", "0x0103", "0x0104"}),
                              (QList<int>{1, 0, 1, 0}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(states({"0x0211", "0x0212", "0x0213", "0x0215", "0x0216", "0x0217"}),
                              (QList<int>{0, 1, 0, 0, 1, 0}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(states({"0x0301", "0x0302", "0x0303"}), (QList<int>{0, 1, 0}),
                              10000);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetModbusVal("0x0403"), 25.0f, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetItemState("0x0401"), 1, 10000);
}

KELVARA_TEST_MAIN(BusStressTest)
#include "tst_busstress.moc"
