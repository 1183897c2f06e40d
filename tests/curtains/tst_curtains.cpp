// The three curtain kinds through the registry, with the send queue read
// directly (no bus threads run in this process): exact frames in their order,
// the states after commands, status frames and rechecks, and scene steps.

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

// Stores one configuration row; the device itself appears when CreateAllDevices runs in
// initTestCase. Rows with the same id become one curtain. type picks the kind (3 latched, 5 pulse,
// 6 double pulse) and attr the item's role within it: 21, 22, 23 are open, close, stop for type 3;
// 24, 25, 26 the same for type 5; 27 and 28 open and close for type 6. gid comes last here so it
// can be left out, but goes before attr in InitDevicesData.
void addItem(uchar id, int type, const QString &itemid, int attr, const QString &privdata,
             const QString &gid = {})
{
    registry()->InitDevicesData(QStringLiteral("curtain %1").arg(id), id, QStringLiteral("room"),
                                type, itemid, gid, attr, privdata);
}

// Both numbers are written as two hex digits, so row(0x0a, 1) gives "relay:0x0a;index:0x01".
// Relays count from 1: relay 3 ends up as mask 0x04 in the frames. The stop rows of one-board
// curtains use index 0.
QString row(int board, int relay)
{
    return QStringLiteral("relay:0x%1;index:0x%2").arg(board, 2, 16, QLatin1Char('0')).arg(relay, 2, 16, QLatin1Char('0'));
}

// Queued frames as "board mask value reserve" groups, after checking that each
// is a well-formed relay command from the panel with the expected pause.
QByteArray takeFrames(int delay = 0)
{
    QByteArray out;
    // Taking the entries also empties the queue, so a second call sees just what was sent in
    // between. That is why tests call this merely to drop the frames of their setup.
    for (const tsenddata &entry : takeQueuedEntries()) {
        const RelayCommand c = decodeRelayCommand(entryBytes(entry));
        // The command is rebuilt from its own four fields with sender 0x01 and compared as a
        // whole, so a difference in anything that is not copied over, such as the sender, is
        // caught. One delay applies to the whole batch; frames with mixed pauses have to be read
        // with takeQueuedEntries instead.
        if (!(c == relayCommand(0x01, c.target, c.mask, c.value, c.reserve)) || entry.delay != delay)
            return QByteArray("bad frame: ") + c.toString().toLatin1();
        // Four bytes per frame, with no separator: 04 03 01 00 is board 4, mask 0x03, value 0x01,
        // reserve 0.
        out.append(char(c.target)).append(char(c.mask)).append(char(c.value)).append(char(c.reserve));
    }
    return out;
}

// Which item the curtain shows alone ("open", "close", "stop"), or "none".
QString shown(uchar id)
{
    // The id must belong to a device made in initTestCase, because the pointer is used unchecked.
    device *dev = registry()->GetDeviceById(id);
    // The order of the actions does not matter: DevSceneStatus gives 1 when that action's item is
    // on and the other ones are off, so two lit items give "none", just as no lit item does.
    for (const char *action : {"open", "close", "stop"}) {
        if (dev->DevSceneStatus(QLatin1String(action)) == 1)
            return QLatin1String(action);
    }
    return QStringLiteral("none");
}

// Runs the device's delayed check at once instead of waiting for a timer. A failed QVERIFY in here
// leaves this helper but not the calling test, which goes on to its next line.
void recheck(uchar id)
{
    // The method is looked up by name at run time, so renaming onCheckTimeout still compiles and
    // shows up here as a failure. The direct connection makes the call finish before the caller
    // looks at the result.
    QVERIFY(QMetaObject::invokeMethod(registry()->GetDeviceById(id)->object(), "onCheckTimeout",
                                      Qt::DirectConnection));
}

// Imitates a status frame from a board: the relay table is written first and the registry told
// afterwards, so a device that reads the table during the notification finds the reported byte and
// not the previous one. Mask 0xFF replaces all eight relays of the board.
void reportBoard(uchar board, uchar value)
{
    setrelaymapdata(board, value, 0xFF);
    registry()->onCheckStatusChanged(0x01, board, value, 0xFF, 0);
}

// Devices of the fixture.
enum : uchar {
    // Unscoped and based on uchar, so the names pass as device ids without a cast. Data rows wrap
    // them in int() because their column is declared as int, and QFETCH needs the exact type.
    DirOne = 20,     // latched, relays 1 and 2 of board 4
    DirTwo = 21,     // latched, relay 1 of board 0x0a opens, relay 1 of board 0x0b closes
    TickOne = 22,    // pulse, relays 1 and 2 of board 7
    TickTwo = 23,    // pulse, relay 3 of board 0x0c opens, relay 4 of board 0x0d closes
    Double = 24,     // double pulse, relay 1 of board 0x0e opens, relay 2 of board 0x0f closes
    DirNoClose = 26, // latched, no close row
    SameIds = 27,    // latched, open and close rows with one item id
    DirSharedBit = 28,  // latched, open and close both on relay 3 of board 0x13
    TickSharedBit = 29, // pulse, open and close both on relay 3 of board 0x14
};

} // namespace

// All tests share one registry and one set of devices, built once in initTestCase. Qt Test calls
// init() before each test function and each data row, but that does not reset which item a curtain
// shows. A test that depends on the shown item therefore has to set it first, by a command or a
// status frame.
class CurtainsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void eachKindIsCreatedAndForeignKindsAreRefused();
    void commandQueuesItsFramesInOrder_data();
    void commandQueuesItsFramesInOrder();
    void commandShowsItsItemWhateverTheState_data();
    void commandShowsItsItemWhateverTheState();
    void doublePulseItemsAlwaysShowZero();
    void foreignItemIsRefused();
    void itemIdOfTwoRowsReachesTheOpenItem();
    void statusFrameShowsTheRelaysDirection_data();
    void statusFrameShowsTheRelaysDirection();
    void recheckKeepsOnlyTheCommandedItemInPlace_data();
    void recheckKeepsOnlyTheCommandedItemInPlace();
    void recheckAfterAForeignCommandChangesNothing();
    void doublePulseStopPulsesTheRunningDirection_data();
    void doublePulseStopPulsesTheRunningDirection();
    void sceneStepsQueueWithTheirPauseAndRecordNothing();
    void sceneStatusNeedsExactlyTheActionsItem();
    void groupMembersAreShownWithoutSending();

private:
    // Created before the devices so that their creation messages are captured, then emptied by
    // init().
    std::unique_ptr<LogCapture> mLog;
};

void CurtainsTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    // takeFrames and the scene test expect 0x01 as the sender of the frames.
    setPannelDeviceID(0x01);

    addItem(DirOne, 3, "0x0301", 21, row(4, 1), "gc");
    addItem(DirOne, 3, "0x0302", 22, row(4, 2), "gc");
    // The stop frame is built from the relays of the open and close rows, not from this row:
    // 0x0313 below has no relay data at all and still switches off both of its boards.
    addItem(DirOne, 3, "0x0303", 23, row(4, 0), "gs");
    addItem(DirOne, 3, "0x0304", 24, row(4, 3)); // a pulse kind: refused

    addItem(DirTwo, 3, "0x0311", 21, row(0x0a, 1));
    addItem(DirTwo, 3, "0x0312", 22, row(0x0b, 1));
    addItem(DirTwo, 3, "0x0313", 23, "");

    addItem(TickOne, 5, "0x0321", 24, row(7, 1));
    addItem(TickOne, 5, "0x0322", 25, row(7, 2));
    addItem(TickOne, 5, "0x0323", 26, row(7, 0));

    addItem(TickTwo, 5, "0x0331", 24, row(0x0c, 3));
    addItem(TickTwo, 5, "0x0332", 25, row(0x0d, 4));
    addItem(TickTwo, 5, "0x0333", 26, "");

    addItem(Double, 6, "0x0341", 27, row(0x0e, 1), "gd");
    addItem(Double, 6, "0x0342", 28, row(0x0f, 2));
    addItem(Double, 6, "0x0343", 26, row(0x0f, 3)); // the pulse curtain's stop kind: refused

    // With no close row the close relay stays at board 0, mask 0, which the frame test sees as an
    // all-zero frame.
    addItem(DirNoClose, 3, "0x0361", 21, row(0x11, 1));
    addItem(DirNoClose, 3, "0x0363", 23, "");

    // The group ids differ although the item ids are equal, so a lookup by item id reveals which
    // of the two rows answered.
    addItem(SameIds, 3, "0x0371", 21, row(0x12, 1), "g-open");
    addItem(SameIds, 3, "0x0371", 22, row(0x12, 2), "g-close");

    addItem(DirSharedBit, 3, "0x0381", 21, row(0x13, 3));
    addItem(DirSharedBit, 3, "0x0382", 22, row(0x13, 3));
    addItem(DirSharedBit, 3, "0x0383", 23, "");
    addItem(TickSharedBit, 5, "0x0391", 24, row(0x14, 3));
    addItem(TickSharedBit, 5, "0x0392", 25, row(0x14, 3));
    addItem(TickSharedBit, 5, "0x0393", 26, "");

    // Turns the stored rows into devices. The log has to be checked right here, because init()
    // clears it before the first test.
    registry()->CreateAllDevices();
    QVERIFY(mLog->contains("create DirCurtain "));
    QVERIFY(mLog->contains("create TickCurtain "));
    QVERIFY(mLog->contains("create DoubleTickCurtain "));
    QVERIFY(mLog->contains("devDirCurtain.cpp SetDeviceCtrl err . 24"));
    QVERIFY(mLog->contains("devDoubleTickCurtain.cpp SetDeviceCtrl err . 26"));

    // One scene, started through item 0x0501, with three steps that end in device, action and
    // pause. The third uses an action that no curtain knows, to show that such a step sends
    // nothing.
    registry()->InitSceneData("dusk", "0x0501", "", 1, "0", DirTwo, "close", 250);
    registry()->InitSceneData("dusk", "0x0501", "", 1, "1", TickOne, "open", 40);
    registry()->InitSceneData("dusk", "0x0501", "", 1, "2", DirOne, "shut", 0);
    registry()->CreateAllScene();
}

void CurtainsTest::init()
{
    takeQueuedEntries();
    mLog->clear();
    // Without this, bits left by an earlier row would count in the next one: a two-board curtain
    // is judged by both boards, while a test may report just one of them.
    clearRelayTable();
}

void CurtainsTest::eachKindIsCreatedAndForeignKindsAreRefused()
{
    // The refused rows' item ids lead to their device, which owns no such item.
    QCOMPARE(registry()->GetDeviceById(DirOne)->GetType(), 3);
    QCOMPARE(registry()->GetDeviceById(TickOne)->GetType(), 5);
    QCOMPARE(registry()->GetDeviceById(Double)->GetType(), 6);
    // 2 is the answer for an item the device does not own, as opposed to 0 for off and 1 for on.
    QCOMPARE(registry()->GetItemState("0x0304"), 2);
    QCOMPARE(registry()->GetItemState("0x0343"), 2);
    registry()->SetItemState("0x0304", 1);
    QVERIFY(takeFrames().isEmpty());
}

void CurtainsTest::commandQueuesItsFramesInOrder_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<QByteArray>("frames"); // board mask value reserve, per frame

    // Both relays share board 4, so one frame handles both: mask 0x03 selects relays 1 and 2,
    // value 0x01 turns relay 1 on and relay 2 off together.
    QTest::newRow("latched, one board, open") << "0x0301" << QByteArray::fromHex("04030100");
    QTest::newRow("latched, one board, close") << "0x0302" << QByteArray::fromHex("04030200");
    QTest::newRow("latched, one board, stop") << "0x0303" << QByteArray::fromHex("04030000");
    // On two boards a single frame cannot switch both relays. The opposite direction has to go off
    // before the wanted one comes on; in the other order both directions would be on for a moment.
    QTest::newRow("latched, two boards, open: close relay off first")
        << "0x0311" << QByteArray::fromHex("0b010000" "0a010100");
    QTest::newRow("latched, two boards, close: open relay off first")
        << "0x0312" << QByteArray::fromHex("0a010000" "0b010100");
    QTest::newRow("latched, two boards, stop") << "0x0313" << QByteArray::fromHex("0a010000" "0b010000");
    // The missing close relay is still switched off first, which gives the frame of four zero
    // bytes ahead of the open frame.
    QTest::newRow("latched, close row missing")
        << "0x0361" << QByteArray::fromHex("00000000" "11010100");
    // A pulse frame names just the relay to be pulsed, with value equal to mask, and the reserve
    // byte tells the command: 1 for open, 2 for close, 3 for stop.
    QTest::newRow("pulse, open") << "0x0321" << QByteArray::fromHex("07010101");
    QTest::newRow("pulse, close") << "0x0322" << QByteArray::fromHex("07020202");
    // Stop pulses both relays. They are on one board, so their bits join in one frame: 0x01 | 0x02
    // = 0x03.
    QTest::newRow("pulse, stop") << "0x0323" << QByteArray::fromHex("07030303");
    QTest::newRow("pulse, two boards, open") << "0x0331" << QByteArray::fromHex("0c040401");
    QTest::newRow("pulse, two boards, close") << "0x0332" << QByteArray::fromHex("0d080802");
    // Relay 3 is bit 0x04 and relay 4 is bit 0x08; on separate boards each needs a frame of its
    // own.
    QTest::newRow("pulse, two boards, stop: each board stops its relay")
        << "0x0333" << QByteArray::fromHex("0c040403" "0d080803");
    // This kind has no stop item. Its stop is reached through DevSceneCtrl and tested in
    // doublePulseStopPulsesTheRunningDirection.
    QTest::newRow("double pulse, open") << "0x0341" << QByteArray::fromHex("0e010101");
    QTest::newRow("double pulse, close") << "0x0342" << QByteArray::fromHex("0f020202");
    // Two relays on one bit: the mask holds the bit once (04, never 08).
    QTest::newRow("latched, one relay for both, stop") << "0x0383" << QByteArray::fromHex("13040000");
    // The bit has to stay set in the value although the close relay, which is the same bit, should
    // be off.
    QTest::newRow("latched, one relay for both, open") << "0x0381" << QByteArray::fromHex("13040400");
    QTest::newRow("pulse, one relay for both, stop") << "0x0393" << QByteArray::fromHex("14040403");
}

void CurtainsTest::commandQueuesItsFramesInOrder()
{
    QFETCH(QString, itemid);
    QFETCH(QByteArray, frames);
    registry()->SetItemState(itemid, 1);
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(takeFrames().toHex(' '), frames.toHex(' '));
}

void CurtainsTest::commandShowsItsItemWhateverTheState_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("item");
    // State 0 does not mean off for a curtain: commanding the open item opens it with either
    // state.
    QTest::newRow("latched open with state 0") << "0x0301" << 0 << "0x0301" << "0x0302" << "0x0303" << "open";
    QTest::newRow("latched close") << "0x0302" << 1 << "0x0301" << "0x0302" << "0x0303" << "close";
    QTest::newRow("latched stop") << "0x0303" << 1 << "0x0301" << "0x0302" << "0x0303" << "stop";
    QTest::newRow("pulse close with state 0") << "0x0322" << 0 << "0x0321" << "0x0322" << "0x0323" << "close";
    QTest::newRow("pulse stop") << "0x0323" << 1 << "0x0321" << "0x0322" << "0x0323" << "stop";
}

void CurtainsTest::commandShowsItsItemWhateverTheState()
{
    QFETCH(QString, itemid);
    QFETCH(int, state);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, stop);
    QFETCH(QString, item);
    registry()->SetItemState(itemid, state);
    // Checks for whole four-byte groups, which an empty queue passes too; the exact bytes are the
    // matter of commandQueuesItsFramesInOrder.
    QCOMPARE(takeFrames().size() % 4, 0);
    // All three items are read back, so an item still lit from the previous row would fail here.
    QCOMPARE(registry()->GetItemState(open), item == "open" ? 1 : 0);
    QCOMPARE(registry()->GetItemState(close), item == "close" ? 1 : 0);
    QCOMPARE(registry()->GetItemState(stop), item == "stop" ? 1 : 0);
    // The id stands in quotes in the log, hence the escaped quotes in the pattern.
    QVERIFY(mLog->containsText(QStringLiteral("SetItemStatus... \"%1\"").arg(itemid)));
}

// The double pulse curtain does remember its direction, which shown() reads through
// DevSceneStatus, yet GetItemStatus answers 0 for its own items. Group writes are accepted with 0
// and change nothing.
void CurtainsTest::doublePulseItemsAlwaysShowZero()
{
    registry()->SetItemState("0x0341", 1);
    QCOMPARE(shown(Double), QStringLiteral("open"));
    QCOMPARE(registry()->GetItemState("0x0341"), 0);
    QCOMPARE(registry()->GetItemState("0x0342"), 0);
    QVERIFY(mLog->contains("devDoubleTickCurtain SetItemStatus... \"0x0341\""));
    device *dev = registry()->GetDeviceById(Double);
    QCOMPARE(dev->GetItemStatus("0x0999"), 2);
    QCOMPARE(dev->SetGroupItemStatus("0x0341", 1), 0);
    // Even a foreign id gets 0 here, whereas the latched curtain answers -1 in
    // foreignItemIsRefused.
    QCOMPARE(dev->SetGroupItemStatus("0x0999", 1), 0);
    QCOMPARE(shown(Double), QStringLiteral("open"));
    QCOMPARE(dev->GetItemGroupID("0x0341"), QStringLiteral("gd"));
}

void CurtainsTest::foreignItemIsRefused()
{
    for (uchar id : {DirOne, TickOne, Double}) {
        // The device is asked directly, since no fixture row carries 0x0999 and so the registry
        // has no owner to lead to.
        device *dev = registry()->GetDeviceById(id);
        QCOMPARE(dev->SetItemStatus("0x0999", 1), -1);
        QCOMPARE(dev->GetItemStatus("0x0999"), 2);
        QCOMPARE(dev->GetItemGroupID("0x0999"), QString());
    }
    QCOMPARE(registry()->GetDeviceById(DirOne)->SetGroupItemStatus("0x0999", 1), -1);
    // An empty id names no item, not the double pulse curtain's stop.
    QCOMPARE(registry()->GetDeviceById(Double)->SetItemStatus("", 1), -1);
    QVERIFY(takeFrames().isEmpty());
}

void CurtainsTest::itemIdOfTwoRowsReachesTheOpenItem()
{
    registry()->SetItemState("0x0371", 1);
    // Board 0x12 with mask 0x03 and value 0x01 is the open command; the close row with the same id
    // would give value 0x02.
    QCOMPARE(takeFrames().toHex(' '), QByteArray::fromHex("12030100").toHex(' '));
    QCOMPARE(registry()->GetItemState("0x0371"), 1);
    QCOMPARE(registry()->GetDeviceById(SameIds)->GetItemGroupID("0x0371"), QStringLiteral("g-open"));
}

void CurtainsTest::statusFrameShowsTheRelaysDirection_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("board");
    QTest::addColumn<int>("relays");
    QTest::addColumn<QString>("item");
    QTest::newRow("latched, open relay alone") << int(DirOne) << 4 << 0x01 << "open";
    QTest::newRow("latched, close relay alone") << int(DirOne) << 4 << 0x02 << "close";
    // Both relays on names no direction, so it counts as stop, just like both off.
    QTest::newRow("latched, both on") << int(DirOne) << 4 << 0x03 << "stop";
    // 0xFC sets bits 2 to 7 and leaves relays 1 and 2 off, so the other relays of the board must
    // have no influence.
    QTest::newRow("latched, both off") << int(DirOne) << 4 << 0xFC << "stop";
    // The byte comes from board 0x0b, where bit 0 is the close relay. The open board 0x0a reads 0
    // because init() cleared the table.
    QTest::newRow("latched, close board reports") << int(DirTwo) << 0x0b << 0x01 << "close";
    QTest::newRow("pulse, relay 2 on, relay 1 off") << int(TickOne) << 7 << 0x02 << "close";
    QTest::newRow("pulse, both off") << int(TickOne) << 7 << 0x00 << "stop";
    QTest::newRow("pulse, two boards, close board reports") << int(TickTwo) << 0x0d << 0x08 << "close";
    QTest::newRow("double pulse, open board reports") << int(Double) << 0x0e << 0x01 << "open";
    QTest::newRow("double pulse, close board reports") << int(Double) << 0x0f << 0x02 << "close";
}

void CurtainsTest::statusFrameShowsTheRelaysDirection()
{
    QFETCH(int, device);
    QFETCH(int, board);
    QFETCH(int, relays);
    QFETCH(QString, item);
    reportBoard(uchar(board), uchar(relays));
    QCOMPARE(shown(uchar(device)), item);
    QVERIFY(mLog->containsText("onCheckStatusChanged.at time.."));
    // A frame from an unrelated board leaves the shown item alone.
    reportBoard(0x30, 0x00);
    QCOMPARE(shown(uchar(device)), item);
}

void CurtainsTest::recheckKeepsOnlyTheCommandedItemInPlace_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<int>("openBoardByte");
    QTest::addColumn<int>("closeBoardByte");
    QTest::addColumn<QString>("item");
    // A recheck confirms or drops the commanded item but does not pick another one: with both
    // relays off the result is "none", not "stop".
    QTest::newRow("latched open, relays never moved") << int(DirOne) << "0x0301" << 0x00 << 0x00 << "none";
    QTest::newRow("latched open, open relay on") << int(DirOne) << "0x0301" << 0x01 << 0x01 << "open";
    // Open needs its own relay on and the close relay off, so 0x03 is not enough.
    QTest::newRow("latched open, both on") << int(DirOne) << "0x0301" << 0x03 << 0x03 << "none";
    QTest::newRow("latched close, close relay on") << int(DirOne) << "0x0302" << 0x02 << 0x02 << "close";
    QTest::newRow("latched stop, both off") << int(DirOne) << "0x0303" << 0x00 << 0x00 << "stop";
    // The relay byte alone would mean "open", but the command was stop, so the stop item goes out
    // and open does not come on.
    QTest::newRow("latched stop, open relay still on") << int(DirOne) << "0x0303" << 0x01 << 0x01 << "none";
    QTest::newRow("latched two boards close") << int(DirTwo) << "0x0312" << 0x00 << 0x01 << "close";
    QTest::newRow("latched two boards open, close board on") << int(DirTwo) << "0x0311" << 0x01 << 0x01 << "none";
    QTest::newRow("pulse open, open relay on") << int(TickOne) << "0x0321" << 0x01 << 0x01 << "open";
    QTest::newRow("double pulse close, close relay on") << int(Double) << "0x0342" << 0x00 << 0x02 << "close";
    // The open relay being off is enough to drop the item, whatever byte board 0 holds for the
    // missing close row.
    QTest::newRow("latched without close row, open relay off") << int(DirNoClose) << "0x0361" << 0x00 << 0xFF << "none";
}

void CurtainsTest::recheckKeepsOnlyTheCommandedItemInPlace()
{
    QFETCH(int, device);
    QFETCH(QString, itemid);
    QFETCH(int, openBoardByte);
    QFETCH(int, closeBoardByte);
    QFETCH(QString, item);
    registry()->SetItemState(itemid, 1);
    takeFrames();
    const uchar id = uchar(device);
    // These two lines repeat the boards given in initTestCase and must change with them.
    // DirNoClose is the fall-through case: board 0x11 for open and 0x00 for close.
    const uchar openBoard = id == DirOne ? 4 : id == DirTwo ? 0x0a : id == TickOne ? 7 : id == Double ? 0x0e : 0x11;
    const uchar closeBoard = id == DirOne ? 4 : id == DirTwo ? 0x0b : id == TickOne ? 7 : id == Double ? 0x0f : 0x00;
    setrelaymapdata(openBoard, uchar(openBoardByte), 0xFF);
    // On a one-board curtain closeBoardByte is not used, which is why those rows give the same
    // byte twice.
    if (closeBoard != openBoard)
        setrelaymapdata(closeBoard, uchar(closeBoardByte), 0xFF);
    recheck(id);
    QCOMPARE(shown(id), item);
    // shown() merely proves that stop is not 1. This asks for a real 0, since 2 would mean an
    // unknown action.
    if (item == "none")
        QCOMPARE(registry()->GetDeviceById(id)->DevSceneStatus("stop"), 0);
}

void CurtainsTest::recheckAfterAForeignCommandChangesNothing()
{
    device *dev = registry()->GetDeviceById(DirOne);
    QCOMPARE(dev->SetItemStatus("0x0301", 1), 0);
    QCOMPARE(dev->SetItemStatus("0x0999", 1), -1);
    // The table is empty, so after the open command alone this recheck would end in "none", as in
    // the row "latched open, relays never moved". The refused command in between is what keeps the
    // item lit.
    recheck(DirOne);
    QCOMPARE(shown(DirOne), QStringLiteral("open"));
}

void CurtainsTest::doublePulseStopPulsesTheRunningDirection_data()
{
    QTest::addColumn<QString>("running"); // how the curtain was left
    QTest::addColumn<QByteArray>("frames");
    QTest::newRow("opening: the open relay's stop pulse") << "open" << QByteArray::fromHex("0e010103");
    QTest::newRow("closing: the close relay's stop pulse") << "close" << QByteArray::fromHex("0f020203");
    // With no running direction there is no relay to pulse, and the call still returns 0.
    QTest::newRow("standing: nothing") << "stop" << QByteArray();
}

void CurtainsTest::doublePulseStopPulsesTheRunningDirection()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, frames);
    // Open and close are set up by a command; standing comes from a status frame with both relays
    // off, since this curtain has no stop item to command.
    if (running == "open")
        registry()->SetItemState("0x0341", 1);
    else if (running == "close")
        registry()->SetItemState("0x0342", 1);
    else
        reportBoard(0x0e, 0x00);
    takeFrames();
    // Makes sure the setup worked before the stop is judged by it.
    QCOMPARE(shown(Double), running);

    device *dev = registry()->GetDeviceById(Double);
    QCOMPARE(dev->DevSceneCtrl("stop", 0), 0);
    QCOMPARE(takeFrames().toHex(' '), frames.toHex(' '));
    // A scene step records nothing.
    QCOMPARE(shown(Double), running);
}

void CurtainsTest::sceneStepsQueueWithTheirPauseAndRecordNothing()
{
    // Lights DirOne's open item, so that the third scene step, aimed at the same curtain, would
    // show if it changed anything.
    registry()->SetItemState("0x0301", 1);
    takeFrames();
    registry()->SetItemState("0x0501", 1);
    // Read raw because the steps have different pauses, while takeFrames expects one for all.
    const QList<tsenddata> entries = takeQueuedEntries();
    // Two frames for closing DirTwo, one for opening TickOne and none for "shut".
    QCOMPARE(entries.size(), 3);
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(0))), relayCommand(0x01, 0x0a, 0x01, 0x00));
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(1))), relayCommand(0x01, 0x0b, 0x01, 0x01));
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(2))), relayCommand(0x01, 0x07, 0x01, 0x01, 1));
    // A step's pause goes on all its frames, so both frames of DirTwo carry 250.
    QCOMPARE(entries.at(0).delay, 250);
    QCOMPARE(entries.at(1).delay, 250);
    QCOMPARE(entries.at(2).delay, 40);
    // The unknown action "shut" sent nothing; the curtains keep their states.
    QCOMPARE(shown(DirOne), QStringLiteral("open"));
    // An unknown action counts as done and returns 0; asking for the status of one gives 2
    // instead, as sceneStatusNeedsExactlyTheActionsItem shows.
    QCOMPARE(registry()->GetDeviceById(DirOne)->DevSceneCtrl("shut", 0), 0);
    QVERIFY(takeFrames().isEmpty());
}

void CurtainsTest::sceneStatusNeedsExactlyTheActionsItem()
{
    device *dev = registry()->GetDeviceById(TickOne);
    registry()->SetItemState("0x0321", 1);
    QCOMPARE(dev->DevSceneStatus("open"), 1);
    QCOMPARE(dev->DevSceneStatus("close"), 0);
    QCOMPARE(dev->DevSceneStatus("stop"), 0);
    // Action names are case-sensitive.
    QCOMPARE(dev->DevSceneStatus("Open"), 2);
    // Another item shown on as well: no action is in place.
    QCOMPARE(dev->SetGroupItemStatus("0x0323", 1), 0);
    QCOMPARE(dev->DevSceneStatus("open"), 0);
    QCOMPARE(dev->DevSceneStatus("stop"), 0);
}

void CurtainsTest::groupMembersAreShownWithoutSending()
{
    device *dev = registry()->GetDeviceById(DirOne);
    QCOMPARE(dev->GetItemGroupID("0x0301"), QStringLiteral("gc"));
    QCOMPARE(dev->GetItemGroupID("0x0303"), QStringLiteral("gs"));
    registry()->SetItemState("0x0301", 1);
    takeFrames();
    // A group write changes just the shown state: the item goes to 0 and no frame is queued, so
    // the relay is not touched.
    QCOMPARE(dev->SetGroupItemStatus("0x0301", 0), 0);
    QCOMPARE(registry()->GetItemState("0x0301"), 0);
    QVERIFY(takeFrames().isEmpty());
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code is missing at link time.
KELVARA_TEST_MAIN(CurtainsTest)
#include "tst_curtains.moc"
