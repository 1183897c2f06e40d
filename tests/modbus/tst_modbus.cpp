// Modbus items through the registry, with the send queue read directly (no
// bus threads run in this process): row parsing, the 12- and 13-byte command
// frames, reply matching and value decoding, the exclusive group of Modbus
// items, and a Modbus item inside a scene.

#include "busrig.h"
#include "devices/device.h"
#include "devices/devicesmanager.h"
#include "devices/devmodbus.h"
#include "devices/scene.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

// Each helper and test below reaches the devices through this one instance, so the items built in
// initTestCase() serve the whole run and a state set in one test is still there in the next.
devicesManager *registry()
{
    return devicesManager::GetInstance();
}

// A Modbus row: ctrltype, cmd, port, gateway, slave, register, data, on
// value, data type, decimals.
QString modbusRow(const QString &ctrltype, const QString &cmd, const QString &port,
                  const QString &relay, const QString &addr, const QString &reg,
                  const QString &data, const QString &statu, const QString &datatype,
                  const QString &decimals)
{
    // The fields are read by position, so their order here matters more than the labels. The first
    // nine go in with one arg() call, which leaves %10 for the second call. A field must not hold
    // a percent marker of its own, or the second call would put the decimals there.
    return QStringLiteral("type:%1;cmd:%2;port:%3;relay:%4;addr:%5;reg:%6;data:%7;statu:%8;"
                          "datatype:%9;len:%10")
        .arg(ctrltype, cmd, port, relay, addr, reg, data, statu, datatype)
        .arg(decimals);
}

// One call adds one row. Calling it again with the same id and itemid gives that device a further
// entry, which is how SwitchPort0 gets both a write and a read entry. The group id may be left out
// for items that belong to no group.
void addModbus(uchar id, const QString &itemid, int attr, const QString &privdata,
               const QString &gid = {})
{
    registry()->InitDevicesData(QStringLiteral("modbus %1").arg(id), id, QStringLiteral("plant"),
                                4, itemid, gid, attr, privdata);
}

// What the gateway board would send back: frame type 0x13 unless said.
void reply(uchar gateway, int port, uchar slave, uchar reg0, uchar reg1, int value,
           uchar type = 0x13)
{
    // The value travels as two bytes, high byte first: 250 goes in as 0x00 and 0xFA. The call is
    // direct, so the tests can read the new state on the next line without waiting.
    registry()->onCheckModbusStatusChanged(0x01, gateway, uchar(port), type, slave, reg0, reg1,
                                           uchar(value >> 8), uchar(value & 0xFF));
}

// The sender is always 0x01, the panel id set in initTestCase(). The frame adds seven bytes around
// the payload: five payload bytes give the 12-byte frame, six give the 13-byte one.
QByteArray modbusFrame(uchar target, uchar type, const QByteArray &payload)
{
    return BusPeer::frame(0x01, target, type, payload);
}

// Devices of the fixture.
enum : uchar {
    // The ids stay clear of 1, 2 and 3, which the fixture's lights use. The gateway, slave and
    // register of each row are what the reply() calls in the tests must repeat.
    SwitchPort0 = 40, // item 0x0401, write 0x16 and read 0x13 on port 0 of gateway 0x20
    SwitchPort2 = 41, // item 0x0402, the same on port 2
    Value1 = 42,      // item 0x0403, one decimal
    ValueRaw = 43,    // item 0x0404, data type 0: no scaling
    NoWrite = 44,     // item 0x0405, read entry only, no on value
    OtherKind = 45,   // item 0x0406: the read entry comes from a row of another kind
    Value2 = 46,      // item 0x0407, same register as Value1, two decimals
    NoRead = 47,      // item 0x0408, write entry only
};

} // namespace

// The tests send commands or feed replies through the registry, then compare the queued frames,
// the item states and the log. The devices are built once and shared. Qt Test runs the slots in
// the order they are declared, and item states carry over from one to the next, so a test that
// depends on a start state sets it first with SetGroupItemStatus(), which queues no frame. Keep
// this in mind when moving or adding a slot.
class ModbusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void rowIsParsedByPosition_data();
    void rowIsParsedByPosition();
    void unconvertibleItemsAreLogged();
    void pollQueuesTheFirstReadEntrysFrame_data();
    void pollQueuesTheFirstReadEntrysFrame();
    void switchOnWritesTheFirstWriteEntry_data();
    void switchOnWritesTheFirstWriteEntry();
    void switchOffWritesNothing();
    void switchOnWithoutWriteEntryFails();
    void valueReplyIsScaledByItsDecimals_data();
    void valueReplyIsScaledByItsDecimals();
    void replyMustMatchEveryField_data();
    void replyMustMatchEveryField();
    void switchFollowsTheReplyValue();
    void facadeAnswersForOtherOperations();
    void exclusiveGroupShowsTheOtherDeviceItemsOff();
    void refusedSwitchOnLeavesTheGroupAlone();
    void sceneStepOnAModbusItemSendsNothingAndCannotTell();

private:
    // Created before the rows are added, so that the lines logged while the devices are being
    // built can be checked too.
    std::unique_ptr<LogCapture> mLog;
};

// Builds the fixture in stages: rows first, then CreateAllDevices(), then the groups, and last the
// scene, whose steps name devices by id. The Modbus flag is checked on both sides to show that
// creating the devices is what raises it.
void ModbusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    setPannelDeviceID(0x01);
    QVERIFY(!getHadModbus());

    // Type 1 rows are the write entries and type 2 rows the read entries. In this row the on value
    // is 1, so a reply of 1 means on.
    addModbus(SwitchPort0, "0x0401", 41, modbusRow("1", "0x16", "0", "0x20", "0x01", "0001", "0001", "1", "0", "0"), "gm");
    addModbus(SwitchPort0, "0x0401", 41, modbusRow("2", "0x13", "0", "0x20", "0x01", "0001", "0001", "1", "0", "0"), "gm");
    // The data text 0255 is not the number 255: it is split into the decimal pairs 02 and 55, so
    // the bytes 0x02 0x37 go out. The on value 3 differs from the written data, which keeps what
    // is sent apart from what is recognised in a reply.
    addModbus(SwitchPort2, "0x0402", 42, modbusRow("1", "0x16", "2", "0x20", "0x02", "0010", "0255", "3", "0", "0"), "gm");
    addModbus(SwitchPort2, "0x0402", 42, modbusRow("2", "0x13", "2", "0x20", "0x02", "0010", "0001", "3", "0", "0"), "gm");
    addModbus(Value1, "0x0403", 43, modbusRow("2", "0x13", "0", "0x21", "0x03", "0002", "0001", "-1", "1", "1"));
    // Two decimals are given, but data type 0 switches scaling off, so a reply of 2345 must read
    // 2345 and not 23.45.
    addModbus(ValueRaw, "0x0404", 43, modbusRow("2", "0x13", "0", "0x21", "0x04", "0002", "0001", "-1", "0", "2"));
    addModbus(NoWrite, "0x0405", 41, modbusRow("2", "0x13", "0", "0x22", "0x05", "0003", "0001", "-1", "0", "0"), "gm");
    // Kind 99 is not a known one and is logged as an error further down, yet the row's entry is
    // kept. The item's only read entry comes from here, so polls and replies for 0x0406 depend on
    // it.
    addModbus(OtherKind, "0x0406", 99, modbusRow("2", "0x13", "0", "0x23", "0x06", "0004", "0001", "-1", "1", "2"));
    addModbus(OtherKind, "0x0406", 43, modbusRow("1", "0x16", "0", "0x23", "0x06", "0004", "0001", "-1", "1", "2"));
    // Same gateway, port, slave and register as 0x0403 but with two decimals, so that one reply
    // has to update two devices, each with its own scaling.
    addModbus(Value2, "0x0407", 43, modbusRow("2", "0x13", "0", "0x21", "0x03", "0002", "0001", "-1", "1", "2"));
    addModbus(NoRead, "0x0408", 41, modbusRow("1", "0x16", "0", "0x24", "0x08", "0005", "0001", "1", "0", "0"));
    registry()->InitDevicesData("lamp", 1, "hall", 1, "0x0101", "gm", 8, "relay:0x05;index:0x01");
    registry()->InitDevicesData("desk", 2, "hall", 1, "0x0102", "gl", 8, "relay:0x05;index:0x02");
    registry()->InitDevicesData("shelf", 3, "hall", 1, "0x0103", "gl", 8, "relay:0x05;index:0x03");
    registry()->CreateAllDevices();
    QVERIFY(getHadModbus());
    QVERIFY(mLog->contains("create Modbus "));
    QVERIFY(mLog->contains("devModbus.cpp devModbus err . 99"));

    // Exclusive groups: three Modbus items and a light; two lights.
    for (const char *item : {"0x0401", "0x0402", "0x0405", "0x0101"})
        registry()->InitGroupData("gm", "plant", 1, item, 0, 0);
    registry()->InitGroupData("gl", "lights", 1, "0x0102", 0, 0);
    registry()->InitGroupData("gl", "lights", 1, "0x0103", 0, 0);

    // A scene over light 1 ("on"), the Modbus switch and light 2 ("off").
    registry()->InitSceneData("pumps", "0x0501", "", 1, "0", 1, "on", 0);
    registry()->InitSceneData("pumps", "0x0501", "", 1, "1", SwitchPort0, "on", 0);
    registry()->InitSceneData("pumps", "0x0501", "", 1, "2", 2, "off", 0);
    registry()->CreateAllScene();
}

// Runs before each test and each data row. It empties the send queue and the log, so that entry
// counts and log checks see only the current test. Item states are not reset.
void ModbusTest::init()
{
    takeQueuedEntries();
    mLog->clear();
}

void ModbusTest::rowIsParsedByPosition_data()
{
    QTest::addColumn<QString>("privdata");
    QTest::addColumn<QByteArray>("fields"); // ctrltype cmd port relay addr reg0 reg1 data0 data1
    QTest::addColumn<int>("modbusstatu");
    QTest::addColumn<int>("datatype");
    QTest::addColumn<int>("decimallen");
    QTest::newRow("complete row")
        << modbusRow("2", "0x03", "0", "0x20", "0x01", "0001", "0001", "1", "1", "1")
        << QByteArray::fromHex("020300200100010001") << 1 << 1 << 1;
    // Each pair of decimal digits becomes one byte: 1299 gives 12 and 99, that is 0x0c 0x63, and
    // 0255 gives 0x02 0x37.
    QTest::newRow("register and data as decimal pairs")
        << modbusRow("1", "0x10", "3", "0x7f", "0xf7", "1299", "0255", "-1", "0", "0")
        << QByteArray::fromHex("0110037ff70c630237") << -1 << 0 << 0;
    // With three digits the first stands alone: 123 gives 1 and 23, that is 0x01 0x17. A single 5
    // fills the first byte and leaves the second 0.
    QTest::newRow("odd digit count: first digit alone")
        << modbusRow("1", "0x10", "0", "0x20", "0x01", "123", "5", "0", "1", "0")
        << QByteArray::fromHex("011000200101170500") << 0 << 1 << 0;
    QTest::newRow("decimals above 4 give 4")
        << modbusRow("2", "0x13", "0", "0x20", "0x01", "0001", "0001", "1", "1", "7")
        << QByteArray::fromHex("021300200100010001") << 1 << 1 << 4;
    QTest::newRow("decimals below 0 give 0")
        << modbusRow("2", "0x13", "0", "0x20", "0x01", "0001", "0001", "1", "1", "-3")
        << QByteArray::fromHex("021300200100010001") << 1 << 1 << 0;
    // The row does carry datatype:1, but the last two fields are taken only when there are exactly
    // ten items. With nine, or with eleven as in the next row, both stay 0 while the first eight
    // are still read.
    QTest::newRow("nine items: no data type, no decimals")
        << "type:2;cmd:0x13;port:0;relay:0x20;addr:0x01;reg:0001;data:0001;statu:1;datatype:1"
        << QByteArray::fromHex("021300200100010001") << 1 << 0 << 0;
    QTest::newRow("eleven items: no data type, no decimals")
        << modbusRow("2", "0x13", "0", "0x20", "0x01", "0001", "0001", "1", "1", "2") + ";x:1"
        << QByteArray::fromHex("021300200100010001") << 1 << 0 << 0;
    // 257 is 0x101 and keeps 0x01; 258 is 0x102 and keeps 0x02.
    QTest::newRow("port and type keep their low 8 bits")
        << modbusRow("257", "0x13", "258", "0x20", "0x01", "0001", "0001", "1", "1", "2")
        << QByteArray::fromHex("011302200100010001") << 1 << 1 << 2;
    // These are the defaults of a row that gives nothing: type 10, which is neither a write nor a
    // read entry, and on value -1, which means that there is none.
    QTest::newRow("empty text")
        << "" << QByteArray::fromHex("0a0000000000000000") << -1 << 0 << 0;
    // The register text 0x01 leaves both bytes 0, although its second pair alone would read as 1.
    QTest::newRow("not numbers")
        << modbusRow("w", "zz", "p", "", "", "0x01", "a1", "on", "f", "g")
        << QByteArray::fromHex("0a0000000000000000") << -1 << 0 << 0;
}

void ModbusTest::rowIsParsedByPosition()
{
    QFETCH(QString, privdata);
    QFETCH(QByteArray, fields);
    QFETCH(int, modbusstatu);
    QFETCH(int, datatype);
    QFETCH(int, decimallen);
    const t_modbusctrl e = devModbus::ParseModbusRow(privdata);
    // The nine byte fields are joined into one array, so that a mismatch prints the whole row in
    // hex at once. The three int fields are compared apart because they can be negative or are not
    // single bytes.
    const QByteArray got = QByteArray()
        .append(char(e.ctrltype)).append(char(e.cmd)).append(char(e.port)).append(char(e.relay))
        .append(char(e.modbusaddr)).append(char(e.modbusreg[0])).append(char(e.modbusreg[1]))
        .append(char(e.modbusdata[0])).append(char(e.modbusdata[1]));
    QCOMPARE(got.toHex(' '), fields.toHex(' '));
    QCOMPARE(e.modbusstatu, modbusstatu);
    QCOMPARE(e.datatype, datatype);
    QCOMPARE(e.decimallen, decimallen);
}

void ModbusTest::unconvertibleItemsAreLogged()
{
    devModbus::ParseModbusRow(modbusRow("w", "zz", "p", "", "", "", "", "on", "f", "g"));
    for (const char *line : {"devModbus ctrltype is false", "devModbus port is false",
                             "devModbus modbusstatu is false", "devModbus datatype is false",
                             "devModbus decimallen is false"})
        QVERIFY2(mLog->contains(line), line);
    // Register and data lines appear only when a byte was converted.
    QVERIFY(!mLog->containsText("modbusreg[0]="));
    mLog->clear();
    // Only the data field is empty here. The register line must appear and the data line must not,
    // which shows that the two are logged independently. The command is logged in decimal, so 0x13
    // shows as 19.
    devModbus::ParseModbusRow(modbusRow("2", "0x13", "0", "0x20", "0x01", "0001", "", "1", "1", "1"));
    QVERIFY(mLog->contains("devModbus ctrltype= 2"));
    QVERIFY(mLog->contains("devModbus cmd= 19"));
    QVERIFY(mLog->containsText("modbusreg[0]= 0  modbusreg[1]= 1"));
    QVERIFY(!mLog->containsText("modbusdata[0]="));
}

void ModbusTest::pollQueuesTheFirstReadEntrysFrame_data()
{
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<int>("entryType");
    QTest::addColumn<QByteArray>("frame");
    // The payload is slave, two register bytes and two data bytes: 01, 00 01, 00 01. The port is
    // not part of it.
    QTest::newRow("port 0: 12 bytes")
        << int(SwitchPort0) << 2 << modbusFrame(0x20, 0x13, QByteArray::fromHex("0100010001"));
    // For a port other than 0 the port byte leads: 02, then slave 02, register 00 0a (text 0010)
    // and data 00 01. The queue entry type goes from 2 to 3 along with the length.
    QTest::newRow("port 2: 13 bytes, the port first")
        << int(SwitchPort2) << 3 << modbusFrame(0x20, 0x13, QByteArray::fromHex("0202000a0001"));
    QTest::newRow("read entry from a row of another kind")
        << int(OtherKind) << 2 << modbusFrame(0x23, 0x13, QByteArray::fromHex("0600040001"));
    QTest::newRow("no read entry: nothing") << int(NoRead) << 0 << QByteArray();
}

void ModbusTest::pollQueuesTheFirstReadEntrysFrame()
{
    QFETCH(int, deviceId);
    QFETCH(int, entryType);
    QFETCH(QByteArray, frame);
    device *dev = registry()->GetDeviceById(uchar(deviceId));
    // The call returns 0 for NoRead as well, so the return value does not tell whether anything
    // was queued; only the queue does. The 20 comes back below as the entry's delay.
    QCOMPARE(dev->SetModbusRead(1, 20, false), 0);
    const QList<tsenddata> entries = takeQueuedEntries();
    if (frame.isEmpty()) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).type, entryType);
    QCOMPARE(entries.at(0).delay, 20);
    QCOMPARE(entryBytes(entries.at(0)).toHex(' '), frame.toHex(' '));
}

void ModbusTest::switchOnWritesTheFirstWriteEntry_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<int>("entryType");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("port 0: 12 bytes")
        << "0x0401" << 2 << modbusFrame(0x20, 0x16, QByteArray::fromHex("0100010001"));
    // The last two bytes are 0x02 0x37, from the data text 0255.
    QTest::newRow("port 2: 13 bytes")
        << "0x0402" << 3 << modbusFrame(0x20, 0x16, QByteArray::fromHex("0202000a0237"));
}

void ModbusTest::switchOnWritesTheFirstWriteEntry()
{
    QFETCH(QString, itemid);
    QFETCH(int, entryType);
    QFETCH(QByteArray, frame);
    // Both switches start from off, so that the state of 1 at the end can only come from this
    // command.
    registry()->GetDeviceById(SwitchPort0)->SetGroupItemStatus("0x0401", 0);
    registry()->GetDeviceById(SwitchPort2)->SetGroupItemStatus("0x0402", 0);
    registry()->SetItemState(itemid, 1);
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).type, entryType);
    QCOMPARE(entries.at(0).delay, 0);
    QCOMPARE(entryBytes(entries.at(0)).toHex(' '), frame.toHex(' '));
    // The item shows on as soon as the frame is queued; no reply has been fed in.
    QCOMPARE(registry()->GetItemState(itemid), 1);
    QVERIFY(mLog->contains(QStringLiteral("devModbus SetItemStatus... \"%1\"").arg(itemid)));
}

void ModbusTest::switchOffWritesNothing()
{
    // Switched on first, so that the off command is a real change, and the frame of that is taken
    // away before the queue is checked.
    registry()->SetItemState("0x0401", 1);
    takeQueuedEntries();
    registry()->SetItemState("0x0401", 0);
    QVERIFY(takeQueuedEntries().isEmpty());
    QCOMPARE(registry()->GetItemState("0x0401"), 0);
}

void ModbusTest::switchOnWithoutWriteEntryFails()
{
    device *dev = registry()->GetDeviceById(NoWrite);
    QCOMPARE(dev->SetItemStatus("0x0405", 1), -1);
    QVERIFY(takeQueuedEntries().isEmpty());
    // The state still reads 0, so a refused command must leave it untouched. No earlier test sets
    // 0x0405 on; switchFollowsTheReplyValue(), which does, is declared later.
    QCOMPARE(dev->GetItemStatus("0x0405"), 0);
    QVERIFY(mLog->contains("devModbus SetModbusWrite: no write entry \"0x0405\""));
    // A foreign item id is refused as well.
    QCOMPARE(dev->SetItemStatus("0x0999", 1), -1);
}

void ModbusTest::valueReplyIsScaledByItsDecimals_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("reg1");
    QTest::addColumn<int>("gateway");
    QTest::addColumn<int>("value");
    QTest::addColumn<float>("shown");
    QTest::newRow("one decimal") << "0x0403" << 3 << 2 << 0x21 << 0x00FA << 25.0f;
    // 65535 with one decimal is 6553.5: the two bytes are taken as an unsigned number, never as
    // -1.
    QTest::newRow("one decimal, largest value") << "0x0403" << 3 << 2 << 0x21 << 0xFFFF << 6553.5f;
    QTest::newRow("two decimals") << "0x0406" << 6 << 4 << 0x23 << 2345 << 23.45f;
    QTest::newRow("data type 0: the value as sent") << "0x0404" << 4 << 2 << 0x21 << 2345 << 2345.0f;
}

void ModbusTest::valueReplyIsScaledByItsDecimals()
{
    QFETCH(QString, itemid);
    QFETCH(int, slave);
    QFETCH(int, reg1);
    QFETCH(int, gateway);
    QFETCH(int, value);
    QFETCH(float, shown);
    reply(uchar(gateway), 0, uchar(slave), 0, uchar(reg1), value);
    QCOMPARE(registry()->GetModbusVal(itemid), shown);
    QVERIFY(mLog->contains("onCheckModbusStatusChanged find data"));
    QVERIFY(mLog->contains(QStringLiteral("data= %1").arg(value)));
}

// Each row changes exactly one field of the matching reply 0x21, 0, 0x13, 3, 0, 2. The altered
// address must not belong to another item either, because the test also checks that nothing is
// found: slave 4 would hit 0x0404, hence 9.
void ModbusTest::replyMustMatchEveryField_data()
{
    QTest::addColumn<int>("gateway");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("reg0");
    QTest::addColumn<int>("reg1");
    QTest::newRow("other gateway") << 0x22 << 0 << 0x13 << 3 << 0 << 2;
    QTest::newRow("other port") << 0x21 << 1 << 0x13 << 3 << 0 << 2;
    QTest::newRow("other type byte") << 0x21 << 0 << 0x16 << 3 << 0 << 2;
    QTest::newRow("other slave") << 0x21 << 0 << 0x13 << 9 << 0 << 2;
    QTest::newRow("other first register byte") << 0x21 << 0 << 0x13 << 3 << 1 << 2;
    QTest::newRow("other second register byte") << 0x21 << 0 << 0x13 << 3 << 0 << 3;
}

void ModbusTest::replyMustMatchEveryField()
{
    QFETCH(int, gateway);
    QFETCH(int, port);
    QFETCH(int, type);
    QFETCH(int, slave);
    QFETCH(int, reg0);
    QFETCH(int, reg1);
    // One reply reaches both value items that read this register.
    reply(0x21, 0, 3, 0, 2, 215);
    QCOMPARE(registry()->GetModbusVal("0x0403"), 21.5f);
    QCOMPARE(registry()->GetModbusVal("0x0407"), 2.15f);
    mLog->clear();
    // The value bytes 0x01 0x00 make 256, which would show as 25.6 and 2.56 if the reply were
    // taken up, so a wrong match cannot hide behind the earlier 215.
    registry()->onCheckModbusStatusChanged(0x01, uchar(gateway), uchar(port), uchar(type),
                                           uchar(slave), uchar(reg0), uchar(reg1), 0x01, 0x00);
    QCOMPARE(registry()->GetModbusVal("0x0403"), 21.5f);
    QCOMPARE(registry()->GetModbusVal("0x0407"), 2.15f);
    QVERIFY(!mLog->contains("onCheckModbusStatusChanged find data"));
}

void ModbusTest::switchFollowsTheReplyValue()
{
    // On value 1 for item 0x0401, 3 for item 0x0402 (on port 2).
    reply(0x20, 0, 1, 0, 1, 1);
    QCOMPARE(registry()->GetItemState("0x0401"), 1);
    reply(0x20, 0, 1, 0, 1, 0);
    QCOMPARE(registry()->GetItemState("0x0401"), 0);
    reply(0x20, 2, 2, 0, 10, 3);
    QCOMPARE(registry()->GetItemState("0x0402"), 1);
    // 0x0103 has the low byte 3, the same as the on value. The item must go off, which shows that
    // the whole 16-bit value is compared and not just its low byte.
    reply(0x20, 2, 2, 0, 10, 0x0103);
    QCOMPARE(registry()->GetItemState("0x0402"), 0);
    // A reply that matches only the write entry (type 0x16) is not taken up.
    reply(0x20, 0, 1, 0, 1, 1, 0x16);
    QCOMPARE(registry()->GetItemState("0x0401"), 0);
    // Without an on value, replies never change the state.
    registry()->GetDeviceById(NoWrite)->SetGroupItemStatus("0x0405", 1);
    reply(0x22, 0, 5, 0, 3, 0);
    QCOMPARE(registry()->GetItemState("0x0405"), 1);
    QVERIFY(mLog->contains("onCheckModbusStatusChanged find data"));
}

void ModbusTest::facadeAnswersForOtherOperations()
{
    device *dev = registry()->GetDeviceById(SwitchPort0);
    dev->SetGroupItemStatus("0x0401", 1);
    // Relay data is put in place for the same gateway address, and the relay status check must
    // still answer -1 and leave the item on: a Modbus item follows only Modbus replies.
    setrelaymapdata(0x20, 0x00, 0xFF);
    QCOMPARE(dev->onCheckStatusChanged(0x01, 0x20, 0x00, 0xFF, 0), -1);
    QCOMPARE(dev->GetItemStatus("0x0401"), 1);
    // An answer of 2 means that the device cannot tell whether it is in the scene's state. The
    // scene test below relies on it.
    QCOMPARE(dev->DevSceneStatus("on"), 2);
    QCOMPARE(dev->GetArcAutoCtrl(), 0);
    QCOMPARE(dev->GetItemGroupID("anything"), QStringLiteral("gm"));
    // Values of items that are no Modbus item, or nobody's, read 0.
    QCOMPARE(registry()->GetModbusVal("0x0101"), 0.0f);
    QCOMPARE(registry()->GetModbusVal("0x0999"), 0.0f);
    // Devices are counted, not rows: eleven rows made eight devices, so valid indexes run from 0
    // to 7, and those outside give a null pointer.
    QCOMPARE(registry()->GetModbusDeviceSize(), 8);
    QCOMPARE(registry()->GetModbusDeviceByIndex(0), dev);
    QVERIFY(registry()->GetModbusDeviceByIndex(8) == nullptr);
    QVERIFY(registry()->GetModbusDeviceByIndex(-1) == nullptr);
}

void ModbusTest::exclusiveGroupShowsTheOtherDeviceItemsOff()
{
    // The start states are set directly on the devices, because SetItemState() on one Modbus item
    // of the group would show the others off again.
    registry()->GetDeviceById(SwitchPort2)->SetGroupItemStatus("0x0402", 1);
    registry()->GetDeviceById(NoWrite)->SetGroupItemStatus("0x0405", 1);
    registry()->GetDeviceById(1)->SetGroupItemStatus("0x0101", 1);

    // Switching off leaves the group alone.
    registry()->SetItemState("0x0401", 0);
    QCOMPARE(registry()->GetItemState("0x0402"), 1);
    QCOMPARE(registry()->GetItemState("0x0405"), 1);

    // Switching on shows every other device item of the group off, the
    // light included; only the commanded item's own frame is sent.
    registry()->SetItemState("0x0401", 1);
    QCOMPARE(registry()->GetItemState("0x0401"), 1);
    QCOMPARE(registry()->GetItemState("0x0402"), 0);
    QCOMPARE(registry()->GetItemState("0x0405"), 0);
    QCOMPARE(registry()->GetItemState("0x0101"), 0);
    // 0x0402 has a write entry of its own, yet no frame goes to it: the others are only shown off,
    // not commanded.
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entryBytes(entries.at(0)).toHex(' '),
             modbusFrame(0x20, 0x16, QByteArray::fromHex("0100010001")).toHex(' '));

    // A light switched on in an exclusive group affects nobody.
    registry()->GetDeviceById(3)->SetGroupItemStatus("0x0103", 1);
    registry()->SetItemState("0x0102", 1);
    QCOMPARE(registry()->GetItemState("0x0103"), 1);
    registry()->GetDeviceById(SwitchPort2)->SetGroupItemStatus("0x0402", 1);
    registry()->SetItemState("0x0101", 1);
    QCOMPARE(registry()->GetItemState("0x0402"), 1);
}

void ModbusTest::refusedSwitchOnLeavesTheGroupAlone()
{
    registry()->GetDeviceById(SwitchPort0)->SetGroupItemStatus("0x0401", 1);
    registry()->GetDeviceById(SwitchPort2)->SetGroupItemStatus("0x0402", 1);
    registry()->GetDeviceById(1)->SetGroupItemStatus("0x0101", 1);

    // 0x0405 has no write entry: nothing is switched on, so nothing in its
    // group is shown off either.
    registry()->SetItemState("0x0405", 1);
    QVERIFY(takeQueuedEntries().isEmpty());
    // This expects 0x0405 to be off beforehand; the exclusive group test, which runs just before,
    // leaves it so.
    QCOMPARE(registry()->GetItemState("0x0405"), 0);
    QCOMPARE(registry()->GetItemState("0x0401"), 1);
    QCOMPARE(registry()->GetItemState("0x0402"), 1);
    QCOMPARE(registry()->GetItemState("0x0101"), 1);
}

void ModbusTest::sceneStepOnAModbusItemSendsNothingAndCannotTell()
{
    // Both lights already hold the state the scene wants, and their frames are expected all the
    // same: running a scene does not skip steps that are in place.
    registry()->GetDeviceById(1)->SetGroupItemStatus("0x0101", 1);
    registry()->GetDeviceById(2)->SetGroupItemStatus("0x0102", 0);
    registry()->SetItemState("0x0501", 1);
    // The lights' frames only: the Modbus step is refused.
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 2);
    // Light 1 is switched on and light 2 off, in step order, with nothing for the Modbus step
    // between them.
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(0))), relayCommand(0x01, 0x05, 0x01, 0x01));
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(1))), relayCommand(0x01, 0x05, 0x02, 0x00));
    // Devices answer 1, 2 and 1: the scene is in place.
    mLog->clear();
    // The scene's check is called directly instead of waiting for its timer; with a direct
    // connection it has finished when invokeMethod() returns. The 2 from the Modbus step does not
    // count against the scene, and the three log lines show that each step was asked.
    QVERIFY(QMetaObject::invokeMethod(registry()->GetSceneByItem("0x0501"), "onCheckTimeout",
                                      Qt::DirectConnection));
    QCOMPARE(registry()->GetItemState("0x0501"), 1);
    QCOMPARE(mLog->lines().filter(QRegularExpression("^devid ")).size(), 3);
    // With the second light out of place it is not.
    registry()->GetDeviceById(2)->SetGroupItemStatus("0x0102", 1);
    QCOMPARE(registry()->GetSceneByItem("0x0501")->CheckSceneStatus(), 0);
}

KELVARA_TEST_MAIN(ModbusTest)
#include "tst_modbus.moc"
