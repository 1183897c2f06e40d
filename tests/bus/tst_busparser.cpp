// Bytes from the line into the frame parser and its dispatch by type, without
// a port: exact bytes in, exact signals and shared state out.

#include "bus/comreceive.h"
#include "buspeer.h"
#include "busrig.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QList<int>)

namespace {

// Relay status frame of ten bytes, addressed to target 0x01. The mask comes before the value in
// the arguments: status(0x06, 0x03, 0x01) reports relays 1 and 2 of board 6, with relay 1 on and
// relay 2 off.
QByteArray status(uchar board, uchar mask, uchar value, uchar reserve = 0, uchar type = 2)
{
    return BusPeer::statusFrame(board, 0x01, mask, value, reserve, type);
}

// A frame of any length with a correct check byte.
QByteArray rawFrame(uchar source, uchar type, const QByteArray &payload)
{
    // The length byte L counts what follows it: source, target, type, payload and check byte. A
    // payload of n bytes therefore gives L = n + 4, and five payload bytes make an "L 9" frame of
    // 12 bytes on the line.
    return BusPeer::frame(source, 0x01, type, payload);
}

} // namespace

// Each test builds its own comReceive, so the parser starts without leftover bytes. The relay
// table, the sensor list and the sensor and Modbus switches live outside it and outlast a test,
// which is why init() has to reset them. Bytes are parsed inside the feed() call on the test's own
// thread, so signals and tables can be checked as soon as it returns, without waiting.
class BusParserTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { mLog = std::make_unique<LogCapture>(); }
    void init();
    void relayFrameInPiecesGivesOneUpdate_data();
    void relayFrameInPiecesGivesOneUpdate();
    void badCheckByteIsLoggedAndNextFrameStillFound();
    void framesAfterACutOffFrameAreAllTaken_data();
    void framesAfterACutOffFrameAreAllTaken();
    void secondHeaderLetterRestartsTheHeader();
    void nonzeroReserveIsRecordedPerBoardAndMask();
    void sensorReportQueuedOnlyWhenSensorsConfigured();
    void modbusReplyPortAndDataByLength_data();
    void modbusReplyPortAndDataByLength();
    void modbusReplyDroppedWithoutModbusItems();
    void longReadWithManyFramesParsedWhole();
    void overlongLengthDroppedAndNextHeaderFound_data();
    void overlongLengthDroppedAndNextHeaderFound();
    void framesTooShortForTheirKindAreDropped_data();
    void framesTooShortForTheirKindAreDropped();
    void unlistedTypeIsIgnored();

private:
    // The size is passed along because frames contain zero bytes and can't be treated as C
    // strings.
    void feed(comReceive &rx, const QByteArray &bytes) { rx.parseBytes(bytes.constData(), bytes.size()); }
    // One capture serves the whole run; init() empties it, so the counts a test checks are its
    // own.
    std::unique_ptr<LogCapture> mLog;
};

void BusParserTest::init()
{
    // Runs before every test and every data row. The deletion loop relies on
    // DelHumitureListFirst() returning 0 for as long as it removed an entry. Both switches end up
    // off, so a test that needs sensor or Modbus handling must turn it on itself.
    clearRelayTable();
    while (DelHumitureListFirst() == 0) {
    }
    setHadCanHumiture(false);
    setHadModbus(false);
    mLog->clear();
}

void BusParserTest::relayFrameInPiecesGivesOneUpdate_data()
{
    // Offsets into the ten-byte frame where one read ends and the next begins. They must ascend,
    // since the test sends the bytes between neighbouring cuts. Offset 9 leaves just the check
    // byte for the last read.
    QTest::addColumn<QList<int>>("cuts");
    QTest::newRow("whole") << QList<int>{};
    QTest::newRow("header then rest") << QList<int>{2};
    QTest::newRow("before check byte") << QList<int>{9};
    QTest::newRow("byte by byte") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
}

void BusParserTest::relayFrameInPiecesGivesOneUpdate()
{
    QFETCH(QList<int>, cuts);
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);

    // Board 0x12 reports relays 2 and 3 (mask 0x06): relay 2 on, relay 3 off.
    const QByteArray frame = BusPeer::statusFrame(0x12, 0x01, 0x06, 0x02, 0x00, 2);
    int from = 0;
    for (int cut : cuts) {
        feed(rx, frame.mid(from, cut - from));
        from = cut;
    }
    // Without a length, mid() runs to the end of the frame. For the "whole" row the loop above
    // does nothing and this call sends all ten bytes.
    feed(rx, frame.mid(from));

    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    // target, rectype, relayid, val, mark, reserve
    QCOMPARE(args.at(0).value<uchar>(), uchar(0x01));
    QCOMPARE(args.at(1).value<uchar>(), uchar(2));
    QCOMPARE(args.at(2).value<uchar>(), uchar(0x12));
    QCOMPARE(args.at(3).value<uchar>(), uchar(0x02));
    QCOMPARE(args.at(4).value<uchar>(), uchar(0x06));
    QCOMPARE(args.at(5).value<uchar>(), uchar(0x00));
    QCOMPARE(getrelaymapdata(0x12, 0xFF), 0x02);
}

void BusParserTest::badCheckByteIsLoggedAndNextFrameStillFound()
{
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);

    QByteArray bad = status(0x05, 0x01, 0x01);
    // XOR with a nonzero value is certain to change the check byte, whatever it was.
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 0x55);
    const QByteArray good = status(0x06, 0x03, 0x01);
    // The garbage ends in a lone 'V' directly before the bad frame's own header, so the header
    // search has to cope with "VVN" as well. The explicit length 10 is needed because the garbage
    // begins with a zero byte.
    feed(rx, QByteArray("\x00\x13garbageV", 10) + bad + good);

    QCOMPARE(mLog->count("crc err !"), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(2).value<uchar>(), uchar(0x06));
    QCOMPARE(getrelaymapdata(0x05, 0xFF), 0x00);
    QCOMPARE(getrelaymapdata(0x06, 0xFF), 0x01);
}

void BusParserTest::framesAfterACutOffFrameAreAllTaken_data()
{
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<bool>("oneRead");
    // A board that stops after the header and length, in the middle of the
    // payload, or right before the check byte; the valid frames come in a
    // later read (after a pause) or straight behind the noise.
    for (int cut : {3, 5, 9}) {
        QTest::addRow("%d bytes, then a later read", cut) << cut << false;
        QTest::addRow("%d bytes, same read", cut) << cut << true;
    }
    QTest::newRow("cut-off sensor report, 11 bytes") << 11 << false;
}

void BusParserTest::framesAfterACutOffFrameAreAllTaken()
{
    QFETCH(int, cutAt);
    QFETCH(bool, oneRead);
    // Sensors are switched on so that a cut-off sensor report, if it were wrongly accepted, would
    // show up in the list checked below.
    setHadCanHumiture(true);
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);

    // A status frame is ten bytes long, so the 11-byte cut needs the longer sensor report, which
    // then lacks its check byte.
    const QByteArray cutOff = cutAt < 10 ? status(0x20, 0xFF, 0xFF).left(cutAt)
                                         : BusPeer::sensorReport(0x31, 0x01, '+', 21, 5, 40, 0).left(cutAt);
    const QByteArray first = status(0x21, 0x01, 0x01);
    const QByteArray second = status(0x22, 0x02, 0x02);
    if (oneRead) {
        feed(rx, cutOff + first + second);
    } else {
        feed(rx, cutOff);
        feed(rx, first + second);
    }

    // The cut-off frame's length makes the parser swallow the start of the next one. With a cut at
    // 3, L is 7, so the first seven bytes of the frame for board 0x21 are taken as its body and
    // the check fails. Both frames arrive only if those swallowed bytes are searched again for a
    // header. That one failure is the single "crc err !" line expected below.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(2).value<uchar>(), uchar(0x21));
    QCOMPARE(spy.at(1).at(2).value<uchar>(), uchar(0x22));
    QCOMPARE(getrelaymapdata(0x21, 0x01), 0x01);
    QCOMPARE(getrelaymapdata(0x22, 0x02), 0x02);
    // Nothing of the cut-off frame is taken.
    QCOMPARE(getrelaymapdata(0x20, 0xFF), 0x00);
    QVERIFY(!ReadHumitureListFirst().has_value());
    QCOMPARE(mLog->count("crc err !"), 1);

    // The parser is hunting again right after.
    feed(rx, status(0x23, 0x04, 0x04));
    QCOMPARE(spy.count(), 3);
}

void BusParserTest::secondHeaderLetterRestartsTheHeader()
{
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);
    // The parser sees "VVN". The second 'V' fails as the expected 'N' but must still count as the
    // start of a header, or the whole frame would be lost.
    feed(rx, "V" + status(0x07, 0x80, 0x80));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(getrelaymapdata(0x07, 0x80), 0x80);
}

void BusParserTest::nonzeroReserveIsRecordedPerBoardAndMask()
{
    comReceive rx(nullptr);
    feed(rx, status(3, 0x06, 0x02, 4));
    // The key is board * 256 + mask, here 774. The mask is part of it as a whole: key 770, for
    // mask 0x02 on the same board, still reads 0 at the end although relay 2 is covered by mask
    // 0x06.
    QCOMPARE(getComReserveByte(3 * 256 + 6), 4);
    // A later frame with reserve 0 leaves the recorded byte alone.
    feed(rx, status(3, 0x06, 0x00, 0));
    QCOMPARE(getComReserveByte(3 * 256 + 6), 4);
    QCOMPARE(getComReserveByte(3 * 256 + 2), 0);
}

void BusParserTest::sensorReportQueuedOnlyWhenSensorsConfigured()
{
    comReceive rx(nullptr);
    const QByteArray report = BusPeer::sensorReport(0x21, 0x01, '-', 4, 1, 55, 6);

    feed(rx, report);
    QVERIFY(!ReadHumitureListFirst().has_value());

    setHadCanHumiture(true);
    feed(rx, report);
    const std::optional<t_humiture> reading = ReadHumitureListFirst();
    QVERIFY(reading.has_value());
    QCOMPARE(int(reading->id), 0x21);
    QCOMPARE(int(reading->sign), int('-'));
    QCOMPARE(int(reading->tempInt), 4);
    QCOMPARE(int(reading->tempDec), 1);
    QCOMPARE(int(reading->humiInt), 55);
    QCOMPARE(int(reading->humiDec), 6);
    QVERIFY(mLog->contains("Slot: onHumitureChanged"));
}

void BusParserTest::modbusReplyPortAndDataByLength_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("recdata");
    // Only the length tells the two layouts apart. With L 9 all five payload bytes are data and
    // the port is 0; with L 10 the first byte is the port and the other five are data. Other
    // lengths still raise the signal, but with port 0 and no data.
    QTest::newRow("L 9: port 0") << QByteArray::fromHex("0100021234") << 0
                                 << QByteArray::fromHex("0100021234");
    QTest::newRow("L 10: port first") << QByteArray::fromHex("030100021234") << 3
                                      << QByteArray::fromHex("0100021234");
    QTest::newRow("L 11: nothing") << QByteArray::fromHex("03010002123456") << 0 << QByteArray();
    QTest::newRow("L 5: nothing") << QByteArray::fromHex("01") << 0 << QByteArray();
}

void BusParserTest::modbusReplyPortAndDataByLength()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, port);
    QFETCH(QByteArray, recdata);
    setHadModbus(true);
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivemodbuscomplete);
    feed(rx, rawFrame(0x30, 0x13, payload));
    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    QCOMPARE(args.at(0).value<uchar>(), uchar(0x01)); // target
    QCOMPARE(args.at(1).value<uchar>(), uchar(0x13)); // rectype
    QCOMPARE(args.at(2).value<uchar>(), uchar(0x30)); // relayid
    QCOMPARE(int(args.at(3).value<uchar>()), port);
    QCOMPARE(args.at(4).toByteArray().toHex(), recdata.toHex());
}

void BusParserTest::modbusReplyDroppedWithoutModbusItems()
{
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivemodbuscomplete);
    feed(rx, rawFrame(0x30, 0x13, QByteArray::fromHex("0100021234")));
    // The same frame raises a signal in the "L 9" row above, so the Modbus switch alone makes the
    // difference here.
    QCOMPARE(spy.count(), 0);
}

void BusParserTest::longReadWithManyFramesParsedWhole()
{
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);
    QByteArray bytes;
    int frames = 0;
    // Each round adds 11 bytes, a ten-byte frame and one stray 0xAA that makes the parser hunt for
    // the next header. The loop stops at 18 frames and 198 bytes, for boards 0x40 to 0x51. The
    // last value is 17 & 0x0F = 1.
    while (bytes.size() < 190) {
        bytes += status(uchar(0x40 + frames), 0x0F, uchar(frames & 0x0F));
        bytes += "\xAA";
        ++frames;
    }
    QVERIFY(bytes.size() >= 190);
    feed(rx, bytes);
    QCOMPARE(spy.count(), frames);
    QCOMPARE(getrelaymapdata(uchar(0x40 + frames - 1), 0x0F), (frames - 1) & 0x0F);
}

void BusParserTest::overlongLengthDroppedAndNextHeaderFound_data()
{
    QTest::addColumn<QByteArray>("prefix");
    // Were such a length believed, the parser would wait for that many bytes and swallow the real
    // frame behind it. In the last row the length is 'V' itself, 0x56 or 86, so the rejected byte
    // has to be looked at again as a possible header start.
    QTest::newRow("L 18") << QByteArray("VN\x12", 3);
    QTest::newRow("L 255") << QByteArray("VN\xFF\x00\x00", 5);
    // The length byte itself is the 'V' of the real frame.
    QTest::newRow("L is V") << QByteArray("VN");
}

void BusParserTest::overlongLengthDroppedAndNextHeaderFound()
{
    QFETCH(QByteArray, prefix);
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);
    feed(rx, prefix + status(0x09, 0x01, 0x01));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(getrelaymapdata(0x09, 0x01), 0x01);
}

void BusParserTest::framesTooShortForTheirKindAreDropped_data()
{
    // The check bytes are correct in these rows, so the frames have to be refused for their
    // length. A relay frame needs three payload bytes and a sensor report five; the rows stop
    // short of that.
    QTest::addColumn<uchar>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("relay, L 6") << uchar(2) << QByteArray::fromHex("0303");
    QTest::newRow("relay, L 4") << uchar(1) << QByteArray();
    QTest::newRow("sensor, L 8") << uchar(3) << QByteArray::fromHex("2d14051e");
    QTest::newRow("L 3") << uchar(2) << QByteArray("\x0F", 1);
}

void BusParserTest::framesTooShortForTheirKindAreDropped()
{
    QFETCH(uchar, type);
    QFETCH(QByteArray, payload);
    setHadCanHumiture(true);
    comReceive rx(nullptr);
    QSignalSpy spy(&rx, &comReceive::receivecomplete);

    // A full frame first leaves its bytes in the parser's buffer.
    feed(rx, status(0x0A, 0xFF, 0xFF, 0x05));
    feed(rx, BusPeer::sensorReport(0x0B, 0x01, '+', 20, 1, 30, 2));
    while (DelHumitureListFirst() == 0) {
    }
    spy.clear();

    QByteArray shortFrame;
    // A one-byte payload merely marks the "L 3" row; neither its content nor the type column is
    // used. That frame has no type byte at all, which rawFrame() can't produce, so it is put
    // together by hand.
    if (payload.size() == 1) {
        // L 3: header, L, source, target, check
        shortFrame = QByteArray("VN\x03\x0A\x01", 5);
        // The check byte covers everything before it, header letters and length included.
        shortFrame.append(char(BusPeer::crc8(reinterpret_cast<const uchar *>(shortFrame.constData()), 5)));
    } else {
        shortFrame = rawFrame(0x0A, type, payload);
    }
    feed(rx, shortFrame);

    QCOMPARE(spy.count(), 0);
    // The value left by the full frame above. A short frame completed with old buffer bytes could
    // have changed it, raised a signal or queued a reading.
    QCOMPARE(getrelaymapdata(0x0A, 0xFF), 0xFF);
    QVERIFY(!ReadHumitureListFirst().has_value());
    QCOMPARE(mLog->count("crc err !"), 0);

    // The parser is hunting again right after.
    feed(rx, status(0x0A, 0xFF, 0x00));
    QCOMPARE(spy.count(), 1);
}

void BusParserTest::unlistedTypeIsIgnored()
{
    comReceive rx(nullptr);
    QSignalSpy relay(&rx, &comReceive::receivecomplete);
    QSignalSpy modbus(&rx, &comReceive::receivemodbuscomplete);
    // With Modbus switched on, the missing signal can only come from the type. The frame is
    // otherwise valid, with a correct check byte and a relay frame's length.
    setHadModbus(true);
    feed(rx, rawFrame(0x0C, 0x04, QByteArray::fromHex("ffff00")));
    QCOMPARE(relay.count(), 0);
    QCOMPARE(modbus.count(), 0);
    QCOMPARE(getrelaymapdata(0x0C, 0xFF), 0x00);
}

KELVARA_TEST_MAIN(BusParserTest)
#include "tst_busparser.moc"
