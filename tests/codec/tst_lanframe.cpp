// LAN frames: the frame writer to exact bytes, the stream reader fed however
// TCP splits the bytes (garbage, oversized and tiny lengths included), the
// decoding of a complete frame, the put that switches on the GUI thread, and
// the JSON and IotPayload reply builders.

#include "codecrig.h"
#include "itemtable.h"
#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

// Items 0x0101 (on) and 0x0102 (off) on page 1, 0x0203 (off) on page 2.
TableCodec makeCodec()
{
    // The raw pointer serves only to fill the table and is not used after the move, which leaves
    // the local unique_ptr empty.
    auto table = std::make_unique<ItemTable>();
    ItemTable *items = table.get();
    items->addItem(1, "0x0101", 1);
    items->addItem(1, "0x0102", 0);
    items->addItem(2, "0x0203", 0);
    return codecOnTable(std::move(table));
}

// Runs the writer under test. The reader tests that take their input from here rely on
// writerBuildsExactFrames, which holds the same writer to literal bytes.
QByteArray frame(int command, int type, const QByteArray &payload)
{
    return ComposeAndParseData::doCreateData(command, type, payload);
}

// A header announcing `length` bytes, without them.
QByteArray header(int command, int type, quint32 length)
{
    // Built by hand because the writer takes the length from the payload, so it can't announce
    // bytes that are not there. Command and length go out with the high byte first, and each
    // char() cast keeps the low 8 bits: a length of 1048577 (0x00100001) becomes 00 10 00 01. The
    // header is 9 bytes in all.
    QByteArray h("\xFA\xAA", 2);
    h.append(char(command >> 8)).append(char(command)).append(char(type));
    h.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8));
    h.append(char(length));
    return h;
}

// What the reader holds of the last frame, as one text.
QString frameSeen(const ComposeAndParseData &c)
{
    // The command is padded to four hex digits, so 0x0303 reads "0303". The payload is shown as
    // the reader holds it, with the two bytes that follow the body, so one comparison covers the
    // whole frame.
    return QString("cmd %1 type %2 len %3 payload %4")
            .arg(c.m_frameCommand, 4, 16, QLatin1Char('0'))
            .arg(c.m_frameType)
            .arg(c.frameLength())
            .arg(toHex(c.framePayload()));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table of rows for
// the slot of the same name. Tests build their own codec and item table through makeCodec(), so no
// parser state passes from one to the next; the log capture is the only thing they share.
class LanFrameTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void writerBuildsExactFrames_data();
    void writerBuildsExactFrames();

    void readerTakesAFrameWhole();
    void readerTakesAFrameOneBytePerCall();
    void readerCollectsAPayloadAcrossChunksAndReturnsTheRest();
    void readerStopsAfterEachFrameUntilTheOwnerResets();
    void readerSkipsGarbageBeforeAFrame_data();
    void readerSkipsGarbageBeforeAFrame();
    void readerDropsAnOversizedLengthAndResyncs();
    void readerTakesTheLargestAllowedLength();
    void readerTakesLengthsZeroAndOne_data();
    void readerTakesLengthsZeroAndOne();
    void resetForgetsAFrameBegun();
    void handledFrameLeavesOnlyTheRequestFields();

    void jsonFrameSetsTheRequestFields();
    void iotPayloadFrameSetsMetricsAndFields();
    void typeThreePutSwitchesTheItem_data();
    void typeThreePutSwitchesTheItem();
    void otherFramesSwitchNothing_data();
    void otherFramesSwitchNothing();
    void putFromAWorkerThreadRunsOnTheGuiThread();

    void jsonReplyFollowsTheRequest_data();
    void jsonReplyFollowsTheRequest();
    void payloadReplyFollowsTheRequest_data();
    void payloadReplyFollowsTheRequest();
    void getRequestAnsweredByAFullReplyFrame();

private:
    // Created once in initTestCase() and emptied by init() before each test function and each data
    // row.
    std::unique_ptr<LogCapture> mLog;
};

void LanFrameTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
}

void LanFrameTest::init()
{
    // Without this, the exact counts and the "not logged" checks would also see messages left by
    // earlier tests.
    mLog->clear();
}

// The rows fix the layout: FA AA, two command bytes, one type byte, four length bytes, the
// payload, a zero byte and a check byte. The length counts the payload and the last two bytes, so
// three payload bytes give 5. The check byte is the XOR of the payload alone: 01 ^ 02 ^ 04 = 07.
void LanFrameTest::writerBuildsExactFrames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("put, three bytes") << 0x0303 << 3 << fromHex("01 02 04")
                                      << "FA AA 03 03 03 00 00 00 05 01 02 04 00 07";
    // Even without a payload the two closing bytes are written and counted, hence length 2. The
    // check byte is 00 although the header bytes are not, which shows that the header stays out of
    // it.
    QTest::newRow("empty payload") << 0x0106 << 1 << QByteArray()
                                   << "FA AA 01 06 01 00 00 00 02 00 00";
    // 0x1FF doesn't fit the single type byte; its low 8 bits, FF, are what goes out.
    QTest::newRow("high command, type cut to 8 bits")
            << 0xABCD << 0x1FF << fromHex("FF") << "FA AA AB CD FF 00 00 00 03 FF 00 FF";
    // Tells XOR from a sum: 5A ^ 5A is 00, while adding would give B4. The first row can't tell
    // them apart, since 1 + 2 + 4 is 7 as well.
    QTest::newRow("check byte cancels out") << 0x0302 << 3 << fromHex("5A 5A")
                                            << "FA AA 03 02 03 00 00 00 04 5A 5A 00 00";
}

void LanFrameTest::writerBuildsExactFrames()
{
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QString, bytes);
    QCOMPARE(toHex(frame(command, type, payload)), bytes);
}

// The input is spelled out instead of coming from frame(), so a mistake shared by writer and
// reader can't hide here. The return value is the bytes left unread. framePayload() keeps the two
// closing bytes and frameBody() leaves them out.
void LanFrameTest::readerTakesAFrameWhole()
{
    TableCodec c = makeCodec();
    const QByteArray rest =
            c.codec->doParseTCPDataForByte(fromHex("FA AA 03 03 03 00 00 00 05 01 02 04 00 07"));
    QVERIFY(rest.isEmpty());
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateFrameComplete);
    QCOMPARE(frameSeen(*c.codec), QString("cmd 0303 type 3 len 5 payload 01 02 04 00 07"));
    QCOMPARE(toHex(c.codec->frameBody()), QString("01 02 04"));
}

void LanFrameTest::readerTakesAFrameOneBytePerCall()
{
    TableCodec c = makeCodec();
    const QByteArray bytes = frame(0x0301, 1, R"({"ctrl":"get"})");
    for (int i = 0; i < bytes.size(); ++i) {
        // Asked before each byte is fed, so the frame must not count as complete until its very
        // last byte is in.
        QCOMPARE(c.codec->getDataParserStatus() == ComposeAndParseData::kStateFrameComplete, false);
        QVERIFY(c.codec->doParseTCPDataForByte(bytes.mid(i, 1)).isEmpty());
    }
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateFrameComplete);
    QCOMPARE(c.codec->m_frameCommand, 0x0301);
    QCOMPARE(c.codec->m_frameType, 1);
    // The JSON text has 14 characters, and the two closing bytes make 16.
    QCOMPARE(c.codec->frameLength(), quint32(16));
    QCOMPARE(c.codec->frameBody(), QByteArray(R"({"ctrl":"get"})"));
}

void LanFrameTest::readerCollectsAPayloadAcrossChunksAndReturnsTheRest()
{
    TableCodec c = makeCodec();
    const QByteArray first = frame(0x0309, 3, QByteArray(20, 'x'));
    const QByteArray second = frame(0x0301, 1, "{}");
    const QByteArray stream = first + second;
    // The header and 5 payload bytes, 5 more, then the rest with the next
    // frame's first bytes.
    QVERIFY(c.codec->doParseTCPDataForByte(stream.left(14)).isEmpty());
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateCollecting);
    QVERIFY(c.codec->doParseTCPDataForByte(stream.mid(14, 5)).isEmpty());
    // The first frame is 9 + 20 + 2 = 31 bytes long, and 19 of them are in. This chunk holds the
    // other 12 and 4 bytes of the second frame, and exactly those 4 must come back.
    const QByteArray rest = c.codec->doParseTCPDataForByte(stream.mid(19, first.size() - 19 + 4));
    QCOMPARE(rest, second.left(4));
    // Twenty equal bytes cancel out in pairs under XOR, so the check byte is 00.
    QCOMPARE(c.codec->framePayload(), QByteArray(20, 'x') + fromHex("00 00"));

    // The rest and the remaining bytes complete the second frame.
    c.codec->setDataParserStatus(0);
    // The caller has to feed the returned bytes again ahead of newer ones; dropping them would
    // cost the second frame its FA AA.
    QVERIFY(c.codec->doParseTCPDataForByte(rest).isEmpty());
    QVERIFY(c.codec->doParseTCPDataForByte(second.mid(4)).isEmpty());
    QCOMPARE(frameSeen(*c.codec), QString("cmd 0301 type 1 len 4 payload 7B 7D 00 06"));
}

// The reader holds one frame at a time. The owner must deal with it and set the status back to 0
// before the next one is read, otherwise a second frame in the same chunk would overwrite the
// first.
void LanFrameTest::readerStopsAfterEachFrameUntilTheOwnerResets()
{
    TableCodec c = makeCodec();
    const QByteArray a = frame(0x0301, 1, "A");
    const QByteArray b = frame(0x0309, 1, "BB");
    QByteArray rest = c.codec->doParseTCPDataForByte(a + b);
    QCOMPARE(rest, b);
    QCOMPARE(c.codec->frameBody(), QByteArray("A"));
    // A complete frame waits for its owner: nothing more is read.
    QCOMPARE(c.codec->doParseTCPDataForByte(rest), b);
    QCOMPARE(c.codec->frameBody(), QByteArray("A"));

    // Frees the reader for the next frame. The bytes of that frame are not inside the reader; they
    // are in the rest it handed back.
    c.codec->setDataParserStatus(0);
    QVERIFY(c.codec->doParseTCPDataForByte(rest).isEmpty());
    QCOMPARE(c.codec->m_frameCommand, 0x0309);
    QCOMPARE(c.codec->frameBody(), QByteArray("BB"));
}

void LanFrameTest::readerSkipsGarbageBeforeAFrame_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("text") << QByteArray("hello\r\n");
    // The zero byte breaks the pair: FA and AA mark a frame only when they are adjacent.
    QTest::newRow("lone FA") << fromHex("FA 00 AA");
    // The start bytes in the wrong order, followed by a byte that is not AA.
    QTest::newRow("AA first") << fromHex("AA FA 01");
    // A stray FA right before the frame's own FA AA.
    QTest::newRow("ends in FA") << fromHex("01 02 FA");
    // With the frame's own start this makes five FA in a row, and only the last is followed by AA.
    // A reader that gives up on FA FA and moves past both could miss the real start.
    QTest::newRow("many FA") << fromHex("FA FA FA FA");
    // The size is given explicitly because a C string of zero bytes would count as empty.
    QTest::newRow("NUL bytes") << QByteArray(300, '\0');
}

void LanFrameTest::readerSkipsGarbageBeforeAFrame()
{
    QFETCH(QByteArray, garbage);
    const QByteArray wanted = frame(0x0303, 3, fromHex("01 02 04"));
    // Whole and byte by byte.
    for (int step : {garbage.size() + wanted.size(), 1}) {
        // A new codec for each step size, since the one before ends with a complete frame and
        // would read nothing more.
        TableCodec c = makeCodec();
        const QByteArray stream = garbage + wanted;
        // With the step as long as the stream this loop runs once; with a step of 1 it cuts
        // through the garbage, the FA AA pair and each header field.
        for (int i = 0; i < stream.size(); i += step)
            QVERIFY(c.codec->doParseTCPDataForByte(stream.mid(i, step)).isEmpty());
        QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateFrameComplete);
        QCOMPARE(frameSeen(*c.codec), QString("cmd 0303 type 3 len 5 payload 01 02 04 00 07"));
    }
}

void LanFrameTest::readerDropsAnOversizedLengthAndResyncs()
{
    TableCodec c = makeCodec();
    // A header that announces 256 MiB, then 4 MiB of bytes without a frame
    // start, then a real frame.
    QVERIFY(c.codec->doParseTCPDataForByte(header(0x0301, 1, 0x10000000)).isEmpty());
    // The header alone decides: the frame is given up before any of its payload arrives, and the
    // reader is back to looking for FA AA.
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateSearching);
    // 0x10000000 is 268435456 in decimal, and the limit of 1048576 is 1024 * 1024.
    QCOMPARE(mLog->count("lan frame length 268435456 over 1048576, frame dropped"), 1);
    // The filler has no FA in it, so no chunk can begin a frame by accident.
    const QByteArray filler(64 * 1024, 'z');
    for (int i = 0; i < 64; ++i) {
        QVERIFY(c.codec->doParseTCPDataForByte(filler).isEmpty());
        // Checked after each chunk, so the reader doesn't gather the bytes of a frame it has
        // dropped.
        QVERIFY(c.codec->framePayload().isEmpty());
    }
    QVERIFY(c.codec->doParseTCPDataForByte(frame(0x0303, 3, fromHex("01 02 04"))).isEmpty());
    QCOMPARE(frameSeen(*c.codec), QString("cmd 0303 type 3 len 5 payload 01 02 04 00 07"));
    // Still one message: neither the filler nor the good frame after it reports the dropped length
    // again.
    QCOMPARE(mLog->count("lan frame length 268435456 over 1048576, frame dropped"), 1);

    // The largest length field of all, and one just above the limit.
    c.codec->setDataParserStatus(0);
    // The length has its top bit set, and the message expected below gives it as 4294967295, so it
    // must be handled as unsigned; as a signed -1 it would slip under the limit. The two bytes
    // after the header are skipped like other garbage.
    QVERIFY(c.codec->doParseTCPDataForByte(header(0x0301, 1, 0xFFFFFFFF) + "{}").isEmpty());
    // The smallest length that is dropped. The next test takes the limit itself, so together they
    // pin the exact edge.
    QVERIFY(c.codec->doParseTCPDataForByte(header(0x0301, 1, 1024 * 1024 + 1)).isEmpty());
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateSearching);
    QVERIFY(mLog->contains("lan frame length 4294967295 over 1048576, frame dropped"));
    QVERIFY(mLog->contains("lan frame length 1048577 over 1048576, frame dropped"));
}

void LanFrameTest::readerTakesTheLargestAllowedLength()
{
    TableCodec c = makeCodec();
    // The limit applies to the length field, which counts the two closing bytes as well: 1048574 +
    // 2 = 1048576.
    const QByteArray payload(1024 * 1024 - 2, 'q');
    const QByteArray bytes = frame(0x0206, 2, payload);
    QVERIFY(c.codec->doParseTCPDataForByte(bytes.left(100000)).isEmpty());
    QVERIFY(c.codec->doParseTCPDataForByte(bytes.mid(100000)).isEmpty());
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateFrameComplete);
    QCOMPARE(c.codec->frameLength(), quint32(1024 * 1024));
    QCOMPARE(c.codec->frameBody(), payload);
    QVERIFY(!mLog->containsText("frame dropped"));
}

// Such lengths are too short for even the two closing bytes, and the writer never produces them,
// since its smallest length is 2. That is why these rows use header().
void LanFrameTest::readerTakesLengthsZeroAndOne_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("length 0") << header(0x0303, 3, 0) << 0 << QByteArray();
    // The single byte stays in framePayload(), but frameBody() is empty because there is nothing
    // ahead of the closing bytes.
    QTest::newRow("length 1") << header(0x0303, 3, 1) + fromHex("7B") << 1 << fromHex("7B");
}

void LanFrameTest::readerTakesLengthsZeroAndOne()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, frameLength);
    QFETCH(QByteArray, payload);
    const QByteArray next = frame(0x0301, 1, "{}");
    TableCodec c = makeCodec();
    // Stands in for an earlier request in the same session, whose fields the short frame must
    // leave alone.
    c.codec->m_ctrl = "put";
    c.codec->m_object = "0x0102";
    c.codec->m_status = "on";
    // Exactly the announced bytes are taken, none or one, and the next frame comes back untouched.
    QCOMPARE(c.codec->doParseTCPDataForByte(bytes + next), next);
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateFrameComplete);
    QCOMPARE(c.codec->frameLength(), quint32(frameLength));
    QCOMPARE(c.codec->framePayload(), payload);
    QVERIFY(c.codec->frameBody().isEmpty());

    // An empty IotPayload: no body, no metric; the fields from before stay.
    c.codec->doReplyTCPRequest();
    QVERIFY(mLog->contains("no body"));
    QVERIFY(c.codec->metrics().isEmpty());
    // The frame has command 0303 and type 3, the pair that lets a put switch, so the fields set
    // above are enough to switch 0x0102 even without a body.
    QCOMPARE(c.items->switches().size(), 1); // the put of the fields kept

    c.codec->setDataParserStatus(0);
    QVERIFY(c.codec->doParseTCPDataForByte(next).isEmpty());
    QCOMPARE(c.codec->frameBody(), QByteArray("{}"));
}

void LanFrameTest::resetForgetsAFrameBegun()
{
    TableCodec c = makeCodec();
    // The frame is 9 + 10 + 2 = 21 bytes long, so the first 12 hold the header and three payload
    // bytes.
    const QByteArray bytes = frame(0x0309, 1, "0123456789");
    // The last client left in the middle of a frame; a new one starts clean.
    QVERIFY(c.codec->doParseTCPDataForByte(bytes.left(12)).isEmpty());
    // Without the reset, the 9 bytes still owed to the old frame would be taken from the new
    // client's stream, which is the whole header of its first frame.
    c.codec->resetDataParser();
    QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateSearching);
    QVERIFY(c.codec->framePayload().isEmpty());
    QVERIFY(c.codec->doParseTCPDataForByte(frame(0x0301, 1, "{}")).isEmpty());
    QCOMPARE(frameSeen(*c.codec), QString("cmd 0301 type 1 len 4 payload 7B 7D 00 06"));

    // Also in the middle of a header.
    c.codec->setDataParserStatus(0);
    // Six bytes end after the first of the four length bytes, so a partly read header has to be
    // forgotten too.
    QVERIFY(c.codec->doParseTCPDataForByte(bytes.left(6)).isEmpty());
    c.codec->resetDataParser();
    QVERIFY(c.codec->doParseTCPDataForByte(frame(0x0309, 1, "{}")).isEmpty());
    QCOMPARE(frameSeen(*c.codec), QString("cmd 0309 type 1 len 4 payload 7B 7D 00 06"));
}

// A session lives as long as its client, and a frame may be a megabyte.
void LanFrameTest::handledFrameLeavesOnlyTheRequestFields()
{
    TableCodec c = makeCodec();
    // The long request id and the padding make the body, the metrics and the buffers large, so
    // that anything left behind after the reset would matter. "pad" is not a request field.
    const QByteArray payload =
            requestPayload({{"request.id", QString(1000, 'r')}},
                           R"({"ctrl":"put","object":"0x0102","status":"on","theme":"Plan")"
                                   + QByteArray(",\"pad\":\"") + QByteArray(100000, 'p') + "\"}");
    QVERIFY(c.codec->doParseTCPDataForByte(frame(0x0303, 3, payload)).isEmpty());
    c.codec->doReplyTCPRequest();
    // Sets the fields by hand for the reply: for a put, the reply names the item in m_itemId, not
    // the one in m_object.
    c.codec->m_itemId = c.codec->m_object;
    c.codec->m_object = "items";
    const QByteArray reply = c.codec->doGetProTobufData(c.codec->doCreateGetItemsAttrJson());
    QCOMPARE(decodePayload(reply).metrics, QStringList{"status|STRING|on"});
    // Building the reply must not discard the request; the frame and its metrics stay readable
    // until the owner resets the status.
    QCOMPARE(c.codec->frameBody(), payload);
    QCOMPARE(c.codec->metrics().size(), 1);

    // This one call drops the payload, the metrics and the reply.
    c.codec->setDataParserStatus(0);
    QVERIFY(c.codec->framePayload().isEmpty());
    QVERIFY(c.codec->metrics().isEmpty());
    QVERIFY(c.codec->replyPayload().isEmpty());
    // The request fields outlive the reset because a later request may leave some of them out and
    // rely on the earlier values, as getRequestAnsweredByAFullReplyFrame() shows.
    QCOMPARE(QStringList({c.codec->m_ctrl, c.codec->m_itemId, c.codec->m_status, c.codec->m_theme}),
             QStringList({"put", "0x0102", "on", "Plan"}));
}

void LanFrameTest::jsonFrameSetsTheRequestFields()
{
    TableCodec c = makeCodec();
    c.codec->doParseTCPDataForByte(
            frame(0x0301, 1, R"({"ctrl":"get","object":"items","value":["0x0101"]})"));
    c.codec->doReplyTCPRequest();
    QCOMPARE(c.codec->m_ctrl, QString("get"));
    QCOMPARE(c.codec->m_object, QString("items"));
    QCOMPARE(c.codec->m_valueList, QJsonArray{"0x0101"});
    // The trailer never reaches the JSON parser.
    QVERIFY(mLog->contains(R"(parse jsonData : {"ctrl":"get","object":"items","value":["0x0101"]})"));
    QVERIFY(!mLog->contains("===> please check the string "));
}

// A type 3 payload has two parts, both checked here: metrics, looked up by name, and a JSON body
// that sets the same request fields as a type 1 frame.
void LanFrameTest::iotPayloadFrameSetsMetricsAndFields()
{
    TableCodec c = makeCodec();
    c.codec->doParseTCPDataForByte(frame(
            0x0309, 3, requestPayload({{"request.id", "R7"}}, R"({"ctrl":"get","object":"items"})")));
    c.codec->doReplyTCPRequest();
    QCOMPARE(c.codec->GetQStringValueFromKey("request.id"), QString("R7"));
    QCOMPARE(c.codec->m_ctrl, QString("get"));
    QCOMPARE(c.codec->m_object, QString("items"));
    QVERIFY(!mLog->containsText("decoded in part only"));
}

void LanFrameTest::typeThreePutSwitchesTheItem_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("state");
    QTest::newRow("on") << "on" << 1;
    QTest::newRow("off") << "off" << 0;
    // Only the exact text "on" switches on. Case is not folded and spaces are not trimmed, so this
    // row and the padded one switch off.
    QTest::newRow("upper case") << "ON" << 0;
    QTest::newRow("padded") << "on " << 0;
    QTest::newRow("empty") << "" << 0;
}

void LanFrameTest::typeThreePutSwitchesTheItem()
{
    QFETCH(QString, status);
    QFETCH(int, state);
    TableCodec c = makeCodec();
    const QByteArray body =
            QString(R"({"ctrl":"put","object":"0x0102","status":"%1"})").arg(status).toUtf8();
    c.codec->doParseTCPDataForByte(frame(0x0303, 3, requestPayload({}, body)));
    c.codec->doReplyTCPRequest();
    // One switch is recorded in the "off" rows too, although 0x0102 starts off: a put is carried
    // out even when it changes nothing.
    QCOMPARE(c.items->switches().size(), 1);
    QCOMPARE(c.items->switches().at(0).itemid, QString("0x0102"));
    QCOMPARE(c.items->switches().at(0).state, state);
    QCOMPARE(c.items->GetItemLocalState(1, "0x0102"), state);
}

// Each row departs in one respect from the put that does switch, which has command 0303, type 3,
// ctrl "put" and a body within the bounds. A row that breaks two conditions could pass with one of
// the checks gone.
void LanFrameTest::otherFramesSwitchNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray put = R"({"ctrl":"put","object":"0x0102","status":"on"})";
    QTest::newRow("JSON put") << frame(0x0303, 1, put);
    QTest::newRow("put body on another command") << frame(0x0301, 3, requestPayload({}, put));
    QTest::newRow("get on the put command")
            << frame(0x0303, 3, requestPayload({}, R"({"ctrl":"get","object":"0x0102"})"));
    QTest::newRow("file block") << frame(0x0303, 2, put);
    // One character over the bound, the shortest text that is too long.
    const QByteArray theme(ComposeAndParseData::kMaxFieldChars + 1, 't');
    QTest::newRow("put with a text over the bound")
            << frame(0x0303, 3,
                     requestPayload({}, R"({"ctrl":"put","object":"0x0102","status":"on","theme":")"
                                                + theme + "\"}"));
    // The array holds 3001 zeros. Object, status and ctrl would be enough for a switch, so the
    // whole request has to be turned down, not just the array.
    QTest::newRow("put with more values than a request holds")
            << frame(0x0303, 3,
                     requestPayload({}, R"({"ctrl":"put","object":"0x0102","status":"on","x":[)"
                                                + QByteArray("0,").repeated(3000) + "0]}"));
}

void LanFrameTest::otherFramesSwitchNothing()
{
    QFETCH(QByteArray, bytes);
    TableCodec c = makeCodec();
    c.codec->doParseTCPDataForByte(bytes);
    c.codec->doReplyTCPRequest();
    QVERIFY(c.items->switches().isEmpty());
    // The item starts at 0 and the rows with a status ask for "on", so a switch that slipped
    // through would show as 1.
    QCOMPARE(c.items->GetItemLocalState(1, "0x0102"), 0);
}

void LanFrameTest::putFromAWorkerThreadRunsOnTheGuiThread()
{
    TableCodec c = makeCodec();
    c.codec->doParseTCPDataForByte(frame(
            0x0303, 3, requestPayload({}, R"({"ctrl":"put","object":"0x0203","status":"on"})")));
    // Written by the worker and read by the test thread, hence atomic. The lambda captures locals
    // by reference, which holds because the test waits for the worker before it leaves.
    std::atomic<bool> switchedBeforeReturn{false};
    QThread *worker = QThread::create([&] {
        c.codec->doReplyTCPRequest();
        // The worker goes on only once the GUI thread has switched.
        switchedBeforeReturn = c.items->switches().size() == 1;
    });
    // Set up before start(), so that a worker that ends quickly can't finish unnoticed.
    QSignalSpy finished(worker, &QThread::finished);
    worker->start();
    // Waiting on the spy keeps this thread's event loop running, and the switch needs that loop to
    // be carried out here. QThread::wait() would block it while the worker waits for the switch,
    // and neither would go on.
    QVERIFY(finished.wait(10000));
    QVERIFY(switchedBeforeReturn);
    QCOMPARE(c.items->switches().at(0).thread, QCoreApplication::instance()->thread());
    QCOMPARE(c.items->GetItemLocalState(2, "0x0203"), 1);
    // QThread::create() leaves the thread object to its caller.
    delete worker;

    // Called on the GUI thread itself, the switch is made directly.
    c.codec->setDataParserStatus(0);
    c.codec->doParseTCPDataForByte(frame(
            0x0303, 3, requestPayload({}, R"({"ctrl":"put","object":"0x0203","status":"off"})")));
    // Waiting here for this thread's own event loop would never end, so the codec has to notice
    // that it is already on the right thread.
    c.codec->doReplyTCPRequest();
    QCOMPARE(c.items->switches().size(), 2);
    QCOMPARE(c.items->GetItemLocalState(2, "0x0203"), 0);
}

void LanFrameTest::jsonReplyFollowsTheRequest_data()
{
    QTest::addColumn<QString>("ctrl");
    QTest::addColumn<QString>("json");
    // 0x0101 has state 1 and reads "on"; 0x0999 is not in the table, yet it is listed and reads
    // "off". The comparison is by text, so the keys stand in the alphabetical order in which
    // QJsonObject writes them.
    QTest::newRow("get: listed ids, only state 1 is on")
            << "get"
            << R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"","status":"on"},)"
               R"({"groupattr":"","groupid":"","itemid":"0x0999","pageid":"","status":"off"}]})";
    // Taken from m_itemId and m_status, not from the table, where 0x0102 is off.
    QTest::newRow("put: the put item and status")
            << "put" << R"({"items":[{"itemid":"0x0102","status":"on"}]})";
    QTest::newRow("reported") << "reported" << R"({"items":[{"itemid":"0x0102","status":"on"}]})";
    // Without a known ctrl the reply is still valid JSON with an empty list, not an empty text.
    QTest::newRow("no ctrl") << "" << R"({"items":[]})";
    QTest::newRow("unknown ctrl") << "set" << R"({"items":[]})";
}

void LanFrameTest::jsonReplyFollowsTheRequest()
{
    QFETCH(QString, ctrl);
    QFETCH(QString, json);
    TableCodec c = makeCodec();
    c.codec->m_ctrl = ctrl;
    c.codec->m_object = "items";
    // Not a string: skipped.
    c.codec->m_valueList = QJsonArray{"0x0101", 5, "0x0999"};
    c.codec->m_itemId = "0x0102";
    c.codec->m_status = "on";
    QCOMPARE(c.codec->doCreateGetItemsAttrJson(), json);
    QVERIFY(mLog->contains("strJson = " + json));
}

void LanFrameTest::payloadReplyFollowsTheRequest_data()
{
    QTest::addColumn<QString>("ctrl");
    QTest::addColumn<QStringList>("metrics");
    // The request names only 0x0102, but all three items are listed. 0x0203 reads "off" although
    // its device state is set to 1, so the local state is what counts here.
    QTest::newRow("get: every page item, whatever was asked")
            << "get" << QStringList{"0x0101|STRING|on", "0x0102|STRING|off", "0x0203|STRING|off"};
    // The device state of 0x0203 is 1, so the metric says "on" against the "off" in m_status. The
    // "reported" row has the same setup and gives "off", which tells the two sources apart.
    QTest::newRow("put: the device state of the put item")
            << "put" << QStringList{"status|STRING|on"};
    QTest::newRow("reported: the pushed status") << "reported" << QStringList{"status|STRING|off"};
    QTest::newRow("no ctrl") << "" << QStringList{};
}

void LanFrameTest::payloadReplyFollowsTheRequest()
{
    QFETCH(QString, ctrl);
    QFETCH(QStringList, metrics);
    TableCodec c = makeCodec();
    c.codec->m_ctrl = ctrl;
    c.codec->m_valueList = QJsonArray{"0x0102"};
    c.codec->m_itemId = "0x0203";
    c.items->setDeviceState("0x0203", 1);
    c.codec->m_status = "off";
    const QByteArray payload = c.codec->doGetProTobufData(R"({"items":[]})");
    // The codec keeps the payload it returns until the status is reset.
    QCOMPARE(payload, c.codec->replyPayload());
    const DecodedPayload reply = decodePayload(payload);
    QVERIFY(reply.ok);
    QCOMPARE(reply.metrics, metrics);
    QCOMPARE(reply.body, QByteArray(R"({"items":[]})"));
}

void LanFrameTest::getRequestAnsweredByAFullReplyFrame()
{
    TableCodec c = makeCodec();
    // Two frames in one chunk, each answered in turn as the session does.
    const QByteArray chunk =
            frame(0x0301, 1, R"({"ctrl":"get","object":"items","value":["0x0102"]})")
            + frame(0x0309, 3, requestPayload({}, R"({"value":["0x0101","0x0203"]})"));
    QByteArray rest = chunk;
    QList<QByteArray> replies;
    // Each round must complete one frame. A partial frame would leave nothing to return, and the
    // status check inside would then end the test instead of the loop ending quietly.
    while (!rest.isEmpty()) {
        rest = c.codec->doParseTCPDataForByte(rest);
        QCOMPARE(c.codec->getDataParserStatus(), ComposeAndParseData::kStateFrameComplete);
        c.codec->doReplyTCPRequest();
        const QByteArray payload = c.codec->doGetProTobufData(c.codec->doCreateGetItemsAttrJson());
        // The reply carries the command of its request but has type 3 even when the request was
        // type 1. It has to be built before the reset on the next line, while the codec still
        // holds the frame.
        replies << ComposeAndParseData::doCreateData(c.codec->m_frameCommand, 3, payload);
        c.codec->setDataParserStatus(0);
    }
    QCOMPARE(replies.size(), 2);

    QList<int> commands;
    QList<QByteArray> bodies;
    for (const QByteArray &reply : replies) {
        // A separate codec reads each reply, so nothing left over from the answering side can make
        // it pass.
        TableCodec reader = makeCodec();
        QVERIFY(reader.codec->doParseTCPDataForByte(reply).isEmpty());
        QCOMPARE(reader.codec->m_frameType, 3);
        const DecodedPayload decoded = decodePayload(reader.codec->frameBody());
        QVERIFY(decoded.ok);
        // The same for both replies, because the metrics of a get cover all items; only the JSON
        // body follows the ids asked for.
        QCOMPARE(decoded.metrics,
                 (QStringList{"0x0101|STRING|on", "0x0102|STRING|off", "0x0203|STRING|off"}));
        commands << reader.codec->m_frameCommand;
        bodies << decoded.body;
    }
    QCOMPARE(commands, (QList<int>{0x0301, 0x0309}));
    QCOMPARE(bodies.at(0),
             QByteArray(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0102","pageid":"","status":"off"}]})"));
    // The second request kept "ctrl" and "object" from the first.
    QCOMPARE(bodies.at(1),
             QByteArray(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"","status":"on"},)"
                        R"({"groupattr":"","groupid":"","itemid":"0x0203","pageid":"","status":"off"}]})"));
}

KELVARA_TEST_MAIN(LanFrameTest)
#include "tst_lanframe.moc"
