// The IotPayload metric writer and reader and the JSON request fields of the
// message codec: exact bytes out, exact fields in, and bad input that changes
// nothing.

#include "codecrig.h"
#include "iotpayload.pb.h"
#include "itemtable.h"
#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "network/jsonguard.h"
#include "network/logthrottle.h"
#include "testmain.h"

#include <QtTest>

#include <climits>
#include <memory>

using Metrics = QList<com_iotMetric>;
// Lets the list travel through QVariant, which addColumn and QFETCH need. It has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Metrics)

namespace {

std::unique_ptr<ComposeAndParseData> makeCodec()
{
    return std::make_unique<ComposeAndParseData>(std::make_unique<ItemTable>());
}

// Every JSON request field as one text, for comparisons of the whole set.
QString fields(const ComposeAndParseData &c)
{
    // The expected texts in the tests below spell out this order, so a field added or moved here
    // changes each of them. After setAllFields the result is: 7 | 9 | 1 | reported | 0x0909 |
    // ["0x0909"] | off | t | d | s | e | l | c.
    return QStringList{QString::number(c.m_blockNum),
                       QString::number(c.blockSize),
                       c.m_blockStatus,
                       c.m_ctrl,
                       c.m_object,
                       QString::fromUtf8(QJsonDocument(c.m_valueList).toJson(QJsonDocument::Compact)),
                       c.m_status,
                       c.m_theme,
                       c.m_date,
                       c.m_startTime,
                       c.m_endTime,
                       c.m_linkMan,
                       c.m_code}
            .join(" | ");
}

// Gives each field a value unlike the reader's fallbacks, which are -1 for numbers, an empty text
// and an empty list. A field that was left alone can then be told from one that was reset.
void setAllFields(ComposeAndParseData &c)
{
    c.m_blockNum = 7;
    c.blockSize = 9;
    c.m_blockStatus = "1";
    c.m_ctrl = "reported";
    c.m_object = "0x0909";
    c.m_valueList = QJsonArray{"0x0909"};
    c.m_status = "off";
    c.m_theme = "t";
    c.m_date = "d";
    c.m_startTime = "s";
    c.m_endTime = "e";
    c.m_linkMan = "l";
    c.m_code = "c";
}

} // namespace

// Tests with a _data partner run once for each row it adds. Cases build their own codec, so the
// codec fields start afresh; the log capture and the log throttle are shared and have to be reset
// in between.
class IotPayloadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void writerEncodesMetricsAndBodyToExactBytes_data();
    void writerEncodesMetricsAndBodyToExactBytes();
    void valueTypeNamesAreExactAndCaseSensitive_data();
    void valueTypeNamesAreExactAndCaseSensitive();

    void readerTakesMetricsByNameLaterOneWins();
    void readerGivesNumericMetricsAnEmptyValue();
    void readerAppliesTheBodyUpToItsFirstNul();
    void readerKeepsWhatDecodedBeforeATruncation();
    void readerToleratesTheLanTrailerAfterThePayload();
    void readerKeepsOnlyTheLastMessagesMetrics();
    void readerTakesUtf8NamesAndValues();

    void jsonNumbersBecomeIntsOnlyWhenTheyFit_data();
    void jsonNumbersBecomeIntsOnlyWhenTheyFit();
    void jsonRequestSetsItsFieldsAndLeavesTheRest();
    void jsonArrayAppliesEveryObjectInOrder();
    void jsonNestedRequestAppliedBetweenBlockAndItemFields();
    void jsonValuesOfTheWrongTypeTakeTheFallback();
    void jsonRequestThatIsNotAnObjectChangesNothing();
    void invalidJsonChangesNothingAndIsLogged_data();
    void invalidJsonChangesNothingAndIsLogged();
    void jsonFieldsStayUntilAMessageCarriesTheKey();
    void bodiesWithoutDuplicatesKeepTheirMeaning_data();
    void bodiesWithoutDuplicatesKeepTheirMeaning();
    void bodiesOverTheRequestBoundsAreRefused_data();
    void bodiesOverTheRequestBoundsAreRefused();
    void duplicatedKeyBodyParsedOftenLeaksNothing();
    void longTextsAreLoggedAsTheirHeadAndLength_data();
    void longTextsAreLoggedAsTheirHeadAndLength();

private:
    // Created once in initTestCase and emptied by init, so it spans the whole run.
    std::unique_ptr<LogCapture> mLog;
};

void IotPayloadTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
}

void IotPayloadTest::init()
{
    // Refused bodies are logged ten a second: each case begins anew.
    LogThrottle::instance().restart();
    // Qt Test calls init before each data row too, so checks that a line is missing see the
    // current row only.
    mLog->clear();
}

// The first three rows expect the same bytes: an empty or lower-case type name is written as
// STRING. The BYTES, INT32 and DOUBLE rows hand in a value as well, but only the name and the type
// reach the message.
void IotPayloadTest::writerEncodesMetricsAndBodyToExactBytes_data()
{
    QTest::addColumn<Metrics>("metrics");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("bytes");

    QTest::newRow("string metric") << Metrics{{"status", "STRING", "on"}} << ""
                                   << "C2 B8 02 0E 0A 06 73 74 61 74 75 73 10 05 42 02 6F 6E";
    QTest::newRow("empty type is STRING") << Metrics{{"status", "", "on"}} << ""
                                          << "C2 B8 02 0E 0A 06 73 74 61 74 75 73 10 05 42 02 6F 6E";
    QTest::newRow("lower-case type is STRING")
            << Metrics{{"status", "string", "on"}} << ""
            << "C2 B8 02 0E 0A 06 73 74 61 74 75 73 10 05 42 02 6F 6E";
    QTest::newRow("BYTES carries no value") << Metrics{{"x", "BYTES", "on"}} << ""
                                            << "C2 B8 02 05 0A 01 78 10 06";
    QTest::newRow("INT32 carries no value") << Metrics{{"x", "INT32", "5"}} << ""
                                            << "C2 B8 02 05 0A 01 78 10 03";
    QTest::newRow("DOUBLE carries no value") << Metrics{{"x", "DOUBLE", "1.5"}} << ""
                                             << "C2 B8 02 05 0A 01 78 10 00";
    QTest::newRow("empty value") << Metrics{{"x", "STRING", ""}} << ""
                                 << "C2 B8 02 07 0A 01 78 10 05 42 00";
    // An empty body is left out altogether, not written with length zero, so no metrics and no
    // body make a message of no bytes.
    QTest::newRow("nothing") << Metrics{} << "" << "";
    QTest::newRow("body only") << Metrics{} << "{}" << "CA B8 02 02 7B 7D";
    // The literals join into one text; the leading blank of the later ones keeps the single
    // spacing that toHex produces.
    QTest::newRow("body follows the metrics")
            << Metrics{{"a", "", "on"}, {"b", "", "off"}} << "{}"
            << "C2 B8 02 09 0A 01 61 10 05 42 02 6F 6E"
               " C2 B8 02 0A 0A 01 62 10 05 42 03 6F 66 66"
               " CA B8 02 02 7B 7D";
    // Lengths count UTF-8 bytes, not characters: the one-character name has length 03 and the
    // one-character body length 02.
    QTest::newRow("UTF-8 name and body")
            << Metrics{{QString::fromUtf8("灯"), "", "off"}} << QString::fromUtf8("é")
            << "C2 B8 02 0C 0A 03 E7 81 AF 10 05 42 03 6F 66 66 CA B8 02 02 C3 A9";
}

void IotPayloadTest::writerEncodesMetricsAndBodyToExactBytes()
{
    QFETCH(Metrics, metrics);
    QFETCH(QString, body);
    QFETCH(QString, bytes);
    auto codec = makeCodec();
    // Compared as text, so the expected bytes must be upper case with exactly one blank between
    // them.
    QCOMPARE(toHex(codec->initIotMetricData(metrics, body)), bytes);
}

// A name that does not match exactly gets 5, the number of STRING; there is no error value. The
// rows from "empty" on hold that fallback.
void IotPayloadTest::valueTypeNamesAreExactAndCaseSensitive_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("DOUBLE") << QByteArray("DOUBLE") << 0;
    QTest::newRow("FLOAT") << QByteArray("FLOAT") << 1;
    QTest::newRow("INT64") << QByteArray("INT64") << 2;
    QTest::newRow("INT32") << QByteArray("INT32") << 3;
    QTest::newRow("BOOL") << QByteArray("BOOL") << 4;
    QTest::newRow("STRING") << QByteArray("STRING") << 5;
    QTest::newRow("BYTES") << QByteArray("BYTES") << 6;
    QTest::newRow("empty") << QByteArray("") << 5;
    QTest::newRow("lower case") << QByteArray("bytes") << 5;
    QTest::newRow("trailing blank") << QByteArray("INT32 ") << 5;
    // The explicit length 6 keeps the NUL in the array. Without it the name would end at the NUL,
    // read as plain INT32 and give 3.
    QTest::newRow("with a NUL") << QByteArray("INT32\0", 6) << 5;
}

void IotPayloadTest::valueTypeNamesAreExactAndCaseSensitive()
{
    QFETCH(QByteArray, name);
    QFETCH(int, type);
    QCOMPARE(ComposeAndParseData::getValueType(name), type);
}

void IotPayloadTest::readerTakesMetricsByNameLaterOneWins()
{
    auto codec = makeCodec();
    // Three metrics go in and two come out, because the table is keyed by name: the second
    // "status" replaces "on" with "off".
    codec->doParseProtobufData(
            requestPayload({{"status", "on"}, {"request.id", "R1"}, {"status", "off"}}));
    QCOMPARE(codec->metrics().size(), 2);
    QCOMPARE(codec->GetQStringValueFromKey("status"), QString("off"));
    QCOMPARE(codec->GetQStringValueFromKey("request.id"), QString("R1"));
    QCOMPARE(codec->metrics().value("status").metricType, QString("STRING"));
    // A name that the message did not carry reads as an empty text, so this getter alone cannot
    // tell a missing metric from one with an empty value.
    QCOMPARE(codec->GetQStringValueFromKey("requester.client.id"), QString(""));
    QVERIFY(mLog->contains("no body"));
}

void IotPayloadTest::readerGivesNumericMetricsAnEmptyValue()
{
    iotdatatypes::IotPayload payload;
    auto *metric = payload.add_metric();
    metric->set_name("temp");
    metric->set_type(iotdatatypes::IotPayload_IotMetric::INT32);
    metric->set_int_value(21);
    auto *flag = payload.add_metric();
    flag->set_name("flag");
    flag->set_type(iotdatatypes::IotPayload_IotMetric::BOOL);
    flag->set_bool_value(true);
    flag->set_string_value("kept");
    // A payload field besides metrics and body; the metrics must still come through with it
    // present.
    payload.set_timestamp(1700000000);

    auto codec = makeCodec();
    codec->doParseProtobufData(QByteArray::fromStdString(payload.SerializeAsString()));
    const com_iotMetric temp = codec->metrics().value("temp");
    QCOMPARE(temp.metricName, QString("temp"));
    QCOMPARE(temp.metricType, QString("INT32"));
    QCOMPARE(temp.metricValue, QString(""));
    // Only the string value is read, whatever the type says.
    QCOMPARE(codec->metrics().value("flag").metricType, QString("BOOL"));
    QCOMPARE(codec->GetQStringValueFromKey("flag"), QString("kept"));
}

void IotPayloadTest::readerAppliesTheBodyUpToItsFirstNul()
{
    auto codec = makeCodec();
    // The literal holds a NUL in its middle and gets another at its end. sizeof body - 1 drops
    // only the final one, while a length taken by strlen would lose the second object before the
    // codec ever saw it.
    static const char body[] = "{\"ctrl\":\"get\"}\0{\"ctrl\":\"put\"} trailing";
    codec->doParseProtobufData(requestPayload({}, QByteArray(body, sizeof body - 1)));
    // The object behind the NUL asks for "put", so "get" shows that the reader stopped at the NUL.
    QCOMPARE(codec->m_ctrl, QString("get"));
    QVERIFY(mLog->contains("parse jsonData : {\"ctrl\":\"get\"}"));
    QVERIFY(!mLog->contains("no body"));
}

void IotPayloadTest::readerKeepsWhatDecodedBeforeATruncation()
{
    // The body is 32 bytes long. Taking 5 off the end leaves 27 behind a length that still
    // announces 32, so the body counts as missing and its JSON is not applied in part.
    const QByteArray whole =
            requestPayload({{"status", "on"}}, "{\"ctrl\":\"put\",\"object\":\"0x0101\"}");
    // Cut inside the body: the metric decoded, the body did not.
    const QByteArray cut = whole.left(whole.size() - 5);
    auto codec = makeCodec();
    codec->doParseProtobufData(cut);
    QCOMPARE(codec->GetQStringValueFromKey("status"), QString("on"));
    QVERIFY(mLog->contains("no body"));
    QCOMPARE(codec->m_ctrl, QString());

    // Cut inside the first metric: nothing decoded, nothing breaks.
    mLog->clear();
    // Six bytes end shortly after the first metric's tag and length. The codec is the one used
    // above, so the empty table also shows that "status" from the earlier message was dropped
    // although this one failed.
    codec->doParseProtobufData(whole.left(6));
    QVERIFY(codec->metrics().isEmpty());
    QVERIFY(mLog->contains("no body"));
}

void IotPayloadTest::readerToleratesTheLanTrailerAfterThePayload()
{
    const QByteArray payload = requestPayload({{"status", "on"}}, "{\"ctrl\":\"put\"}");
    auto codec = makeCodec();
    // The trailer is a zero byte and the XOR of the payload. The zero needs its explicit length,
    // since a QByteArray made from the bare literal would be empty. The reader runs into these two
    // bytes after the metric and the body, and must keep both.
    codec->doParseProtobufData(payload + QByteArray("\x00", 1)
                               + char(ComposeAndParseData::getXORresult(payload)));
    QCOMPARE(codec->GetQStringValueFromKey("status"), QString("on"));
    QCOMPARE(codec->m_ctrl, QString("put"));
}

void IotPayloadTest::readerKeepsOnlyTheLastMessagesMetrics()
{
    auto codec = makeCodec();
    codec->doParseProtobufData(requestPayload({{"request.id", "R1"}, {"status", "on"}}));
    codec->doParseProtobufData(requestPayload({{"requester.client.id", "C2"}}));
    // The second message names neither "request.id" nor "status"; a leftover from the first would
    // let a reply go out with the wrong request's data.
    QCOMPARE(codec->metrics().keys(), QStringList{"requester.client.id"});
    QCOMPARE(codec->GetQStringValueFromKey("request.id"), QString(""));
    QCOMPARE(codec->GetQStringValueFromKey("status"), QString(""));

    // However long a codec lives, its table holds one message's metrics.
    for (int i = 0; i < 200; ++i)
        codec->doParseProtobufData(requestPayload({{QString("name%1").arg(i), "on"}}));
    // Of the 200 different names only the last, "name199", is left.
    QCOMPARE(codec->metrics().size(), 1);
}

void IotPayloadTest::readerTakesUtf8NamesAndValues()
{
    auto codec = makeCodec();
    const QString name = QString::fromUtf8("客厅灯");
    // Goes through the codec's own writer and back through its reader, where the other reader
    // tests take their bytes from the generated classes. A mistake made alike on both sides would
    // pass here; the exact bytes are held by the writer test.
    const QByteArray encoded = codec->initIotMetricData({{name, "", QString::fromUtf8("开")}},
                                                        QString::fromUtf8("{\"theme\":\"会议\"}"));
    codec->doParseProtobufData(encoded);
    QCOMPARE(codec->GetQStringValueFromKey(name), QString::fromUtf8("开"));
    QCOMPARE(codec->m_theme, QString::fromUtf8("会议"));
}

// A value that is no number, or does not fit an int, becomes -1 and is not clamped to the nearest
// limit. Text is not converted either: "5" in quotes gives -1.
void IotPayloadTest::jsonNumbersBecomeIntsOnlyWhenTheyFit_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("blockNum");
    QTest::newRow("number") << QByteArray("5") << 5;
    QTest::newRow("string") << QByteArray("\"5\"") << -1;
    QTest::newRow("4.6 rounds up") << QByteArray("4.6") << 5;
    QTest::newRow("4.4 rounds down") << QByteArray("4.4") << 4;
    // Halves go away from zero on both sides, so 2.5 becomes 3 and -2.5 becomes -3.
    QTest::newRow("half away from zero") << QByteArray("2.5") << 3;
    QTest::newRow("negative half away from zero") << QByteArray("-2.5") << -3;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("int max") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("int min") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("above int") << QByteArray("2147483648") << -1;
    // Rounds to 2147483648, one more than an int can hold, and so takes the fallback.
    QTest::newRow("rounds above int") << QByteArray("2147483647.5") << -1;
    QTest::newRow("below int") << QByteArray("-2147483649") << -1;
    QTest::newRow("huge") << QByteArray("1e300") << -1;
    // Qt refuses a number beyond double as JSON: the field keeps its value.
    QTest::newRow("beyond double") << QByteArray("1e400") << 77;
    QTest::newRow("bool") << QByteArray("true") << -1;
    QTest::newRow("null") << QByteArray("null") << -1;
    QTest::newRow("array") << QByteArray("[5]") << -1;
}

void IotPayloadTest::jsonNumbersBecomeIntsOnlyWhenTheyFit()
{
    QFETCH(QByteArray, json);
    QFETCH(int, blockNum);
    auto codec = makeCodec();
    // The start value 77 separates two outcomes: -1 means that the key was read and its value
    // rejected, 77 that the whole body was refused and the field never touched.
    codec->m_blockNum = 77;
    codec->doParseJsonData("{\"Blocknum\":" + json + "}");
    QCOMPARE(codec->m_blockNum, blockNum);
}

void IotPayloadTest::jsonRequestSetsItsFieldsAndLeavesTheRest()
{
    auto codec = makeCodec();
    setAllFields(*codec);
    // The keys come in another order than fields() lists them, which must not matter. Three fields
    // change and the other ten keep what setAllFields gave them.
    codec->doParseJsonData(R"({"value":["0x0101","0x0102"],"object":"items","ctrl":"get"})");
    QCOMPARE(fields(*codec),
             QString("7 | 9 | 1 | get | items | [\"0x0101\",\"0x0102\"] | off | t | d | s | e | l | c"));
    QVERIFY(mLog->contains(
            R"(parse jsonData : {"value":["0x0101","0x0102"],"object":"items","ctrl":"get"})"));

    // Carries the ten keys that the first request left out. "Status" and "status" are separate
    // keys for separate fields, and ctrl, object and value stay as the first request set them.
    codec->doParseJsonData(R"({"Blocknum":3,"Blocksize":12,"Status":"0","status":"on",)"
                           R"("theme":"T","date":"2024-02-10","start_time":"08:00",)"
                           R"("end_time":"09:30","link_man":"Li","code":"42"})");
    QCOMPARE(fields(*codec), QString("3 | 12 | 0 | get | items | [\"0x0101\",\"0x0102\"] | on | T"
                                     " | 2024-02-10 | 08:00 | 09:30 | Li | 42"));
}

void IotPayloadTest::jsonArrayAppliesEveryObjectInOrder()
{
    auto codec = makeCodec();
    // Elements that are not objects (7, "x" and [1]) are skipped without ending the walk. The
    // first object sets ctrl and object, the second overwrites ctrl and adds status, so object
    // "items" survives from the first.
    codec->doParseJsonData(
            R"([{"ctrl":"get","object":"items"},7,"x",{"ctrl":"put","status":"on"},[1]])");
    QCOMPARE(codec->m_ctrl, QString("put"));
    QCOMPARE(codec->m_object, QString("items"));
    QCOMPARE(codec->m_status, QString("on"));
}

// The reader takes the outer block fields first, then the nested request, then the outer item
// fields. On a conflict the nested request therefore wins for block fields and the outer object
// wins for item fields; changing that order changes the meaning of such messages.
void IotPayloadTest::jsonNestedRequestAppliedBetweenBlockAndItemFields()
{
    auto codec = makeCodec();
    codec->doParseJsonData(R"({"ctrl":"put","Status":"1","request":{"ctrl":"get","Status":"0",)"
                           R"("object":"0x0101","Blocknum":4}})");
    // Traced: Status goes from "1" to the nested "0" and stays. The nested ctrl "get" is then
    // overwritten by the outer "put". object and Blocknum occur only inside, so they stand.
    QCOMPARE(codec->m_ctrl, QString("put"));
    QCOMPARE(codec->m_blockStatus, QString("0"));
    QCOMPARE(codec->m_object, QString("0x0101"));
    QCOMPARE(codec->m_blockNum, 4);

    // Two levels down, the same rule.
    codec->doParseJsonData(R"({"request":{"ctrl":"reported","request":{"ctrl":"get","status":"on"}}})");
    // The innermost "get" is applied first and the level around it then writes "reported". status
    // is given only at the bottom, so it comes through.
    QCOMPARE(codec->m_ctrl, QString("reported"));
    QCOMPARE(codec->m_status, QString("on"));
}

// A key that is present with a wrong type overwrites its field with the fallback, while a missing
// key leaves the field alone. null counts as a wrong type, not as a missing key.
void IotPayloadTest::jsonValuesOfTheWrongTypeTakeTheFallback()
{
    auto codec = makeCodec();
    setAllFields(*codec);
    codec->doParseJsonData(R"({"Blocknum":"3","Blocksize":null,"Status":0,"ctrl":["get"],)"
                           R"("object":{},"value":"0x0101","status":true,"theme":1,"date":null,)"
                           R"("start_time":2,"end_time":[],"link_man":{},"code":false})");
    // Empty texts leave nothing between two separators, hence the doubled blanks and the blank at
    // the end.
    QCOMPARE(fields(*codec), QString("-1 | -1 |  |  |  | [] |  |  |  |  |  |  | "));
}

void IotPayloadTest::jsonRequestThatIsNotAnObjectChangesNothing()
{
    auto codec = makeCodec();
    setAllFields(*codec);
    const QString before = fields(*codec);
    codec->doParseJsonData(R"({"request":"again"})");
    QCOMPARE(fields(*codec), before);
    QVERIFY(mLog->contains("request:again"));
    // An array is taken apart at the top level of a body but not as the value of "request", so the
    // "get" inside it is not applied.
    codec->doParseJsonData(R"({"request":[{"ctrl":"get"}]})");
    QCOMPARE(fields(*codec), before);
    QVERIFY(mLog->contains("request:"));
}

void IotPayloadTest::invalidJsonChangesNothingAndIsLogged_data()
{
    QTest::addColumn<QByteArray>("text");
    // An empty refusal means that the row expects no particular line before the general one.
    QTest::addColumn<QString>("refusal"); // the line before "please check"
    QTest::newRow("cut short") << QByteArray(R"({"ctrl":"get")") << "";
    QTest::newRow("not JSON") << QByteArray("ctrl=get") << "";
    QTest::newRow("empty") << QByteArray("") << "";
    // sizeof minus one keeps the leading NUL and the object after it; only the literal's own
    // terminator is dropped.
    static const char nulFirst[] = "\0{\"ctrl\":\"get\"}";
    QTest::newRow("NUL first") << QByteArray(nulFirst, sizeof nulFirst - 1) << "";
    QTest::newRow("single quotes") << QByteArray("{'ctrl':'get'}") << "";
    QTest::newRow("bad UTF-8") << QByteArray("{\"ctrl\":\"\xff\xfe\"}") << "";
    // One level more than kMaxDepth. The brackets are never closed, yet the message must name the
    // depth, so that check has to come before Qt reports broken JSON.
    QTest::newRow("too deep") << QByteArray("[").repeated(JsonGuard::kMaxDepth + 1)
                              << "json body refused: nested too deep";

    // Qt's parser leaks the earlier value of a key given twice; no client
    // sends one, so such a body is refused before the parser sees it.
    const QString twice = "json body refused: duplicated key";
    QTest::newRow("key twice: arrays")
            << QByteArray(R"({"ctrl":"get","nbject":"its","value":["0x"],"value":["0x"]})") << twice;
    QTest::newRow("key twice: objects") << QByteArray(R"({"request":{"ctrl":"get"},"request":{}})")
                                        << twice;
    QTest::newRow("key twice: strings") << QByteArray(R"({"ctrl":"get","ctrl":"put"})") << twice;
    QTest::newRow("key twice: escaped") << QByteArray(R"({"ctrl":"get","c\u0074rl":"put"})")
                                        << twice;
    // Two spellings of the same quote character, so both keys are a" once decoded.
    QTest::newRow("key twice: escaped quote") << QByteArray(R"({"a\"":[1],"a\u0022":[2]})")
                                              << twice;
    QTest::newRow("key twice: nested")
            << QByteArray(R"({"request":{"value":[1],"ctrl":"get","value":[2]}})") << twice;
    QTest::newRow("key twice: in an array")
            << QByteArray(R"([{"ctrl":"get"},{"value":[],"value":[]}])") << twice;
    // The text after the array makes this invalid JSON as well. The expected line shows that the
    // repeated key is still found and reported.
    QTest::newRow("key twice: text after it") << QByteArray(R"([{"value":[1],"value":[2]}] x)")
                                              << twice;
}

void IotPayloadTest::invalidJsonChangesNothingAndIsLogged()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, refusal);
    auto codec = makeCodec();
    setAllFields(*codec);
    const QString before = fields(*codec);
    codec->doParseJsonData(text);
    QCOMPARE(fields(*codec), before);
    const QStringList lines = mLog->lines();
    const int check = lines.indexOf("===> please check the string ");
    // Greater than zero, not just found: the line before it is read below, and index 0 would have
    // none.
    QVERIFY(check > 0);
    if (!refusal.isEmpty())
        QCOMPARE(lines.at(check - 1), refusal);
}

void IotPayloadTest::jsonFieldsStayUntilAMessageCarriesTheKey()
{
    auto codec = makeCodec();
    codec->doParseProtobufData(
            requestPayload({}, R"({"ctrl":"get","object":"items","value":["0x0101"]})"));
    // Metrics are replaced with each message, JSON fields are not: this body carries only status,
    // so ctrl, object and value remain from the message before.
    codec->doParseProtobufData(requestPayload({}, R"({"status":"on"})"));
    QCOMPARE(codec->m_ctrl, QString("get"));
    QCOMPARE(codec->m_object, QString("items"));
    QCOMPARE(codec->m_valueList, QJsonArray{"0x0101"});
    QCOMPARE(codec->m_status, QString("on"));
    // A message without a body keeps them too.
    codec->doParseProtobufData(requestPayload({{"status", "off"}}));
    QCOMPARE(codec->m_ctrl, QString("get"));
    // The metric named "status" and the JSON field of that name are separate: the metric said
    // "off", the field keeps "on".
    QCOMPARE(codec->m_status, QString("on"));
}

// The counterpart of the refusal rows: bodies that come close to a duplicate or sit right at a
// limit and must still be applied. The expected text is what fields() returns after the body is
// laid over setAllFields.
void IotPayloadTest::bodiesWithoutDuplicatesKeepTheirMeaning_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fields");
    const QString rest = " | t | d | s | e | l | c";
    // A key may come back in another object. The nested "get" is applied first and the outer "put"
    // over it, while object "a" stays.
    QTest::newRow("same key in two objects")
            << QByteArray(R"({"ctrl":"put","request":{"ctrl":"get","object":"a"}})")
            << "7 | 9 | 1 | put | a | [\"0x0909\"] | off" + rest;
    QTest::newRow("same key in two array elements")
            << QByteArray(R"([{"ctrl":"get"},{"ctrl":"put"}])")
            << "7 | 9 | 1 | put | 0x0909 | [\"0x0909\"] | off" + rest;
    QTest::newRow("key names as values")
            << QByteArray(R"({"ctrl":"ctrl","object":"ctrl","value":["ctrl","ctrl"]})")
            << "7 | 9 | 1 | ctrl | ctrl | [\"ctrl\",\"ctrl\"] | off" + rest;
    // The object text contains what looks like a second "object" key, and the ctrl text ends in an
    // escaped backslash right before its closing quote. A scan that mishandles either escape would
    // see a duplicate or miss the end of the string.
    QTest::newRow("quotes and braces inside strings")
            << QByteArray(R"({"object":"a\",\"object\":{\"b","ctrl":"g\\"})")
            << "7 | 9 | 1 | g\\ | a\",\"object\":{\"b | [\"0x0909\"] | off" + rest;
    QTest::newRow("keys that differ in case")
            << QByteArray(R"({"Status":"0","status":"on"})")
            << "7 | 9 | 0 | reported | 0x0909 | [\"0x0909\"] | on" + rest;
    // The enclosing object is a level too, so kMaxDepth - 1 arrays inside it reach exactly
    // kMaxDepth.
    QByteArray deep = QByteArray("[").repeated(JsonGuard::kMaxDepth - 1);
    deep += QByteArray("]").repeated(JsonGuard::kMaxDepth - 1);
    QTest::newRow("as deep as Qt reads")
            << QByteArray(R"({"ctrl":"get","value":)" + deep + "}")
            << "7 | 9 | 1 | get | 0x0909 | " + QString(deep) + " | off" + rest;

    // Everything a request holds: an id list at its bound, texts at theirs.
    QStringList ids;
    // Two fewer than the bound, because ctrl and the value list take up the other two places. The
    // refusal test uses one id more and goes over.
    for (int i = 0; ids.size() < ComposeAndParseData::kMaxBodyValues - 2; ++i)
        ids << QString::number(i);
    const QByteArray list =
            QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    QTest::newRow("as many values as a request holds")
            << QByteArray(R"({"ctrl":"get","value":)" + list + "}")
            << "7 | 9 | 1 | get | 0x0909 | " + QString(list) + " | off" + rest;
    // One UTF-16 unit but three bytes in UTF-8, so this row passes only if the bound counts
    // characters rather than bytes.
    const QString full(ComposeAndParseData::kMaxFieldChars, QChar(0x4F1A));
    QJsonObject texts;
    QStringList expected{"7", "9"};
    // The keys stand in the order in which fields() prints them, since expected is filled in the
    // same pass.
    for (const char *key : {"Status", "ctrl", "object", "value", "status", "theme", "date",
                            "start_time", "end_time", "link_man", "code"}) {
        // value is a list and has no text bound. It is left out of the request, so the list from
        // setAllFields is expected in its place.
        if (QLatin1String(key) == QLatin1String("value")) {
            expected << "[\"0x0909\"]";
            continue;
        }
        texts.insert(QLatin1String(key), full);
        expected << full;
    }
    QTest::newRow("every text as long as a request's")
            << QJsonDocument(QJsonObject{{"request", texts}}).toJson() << expected.join(" | ");
}

void IotPayloadTest::bodiesWithoutDuplicatesKeepTheirMeaning()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, fields);
    auto codec = makeCodec();
    setAllFields(*codec);
    codec->doParseJsonData(body);
    // The fetched variable hides the function of the same name, hence the leading colons.
    QCOMPARE(::fields(*codec), fields);
    QVERIFY(!mLog->containsText("refused"));
}

void IotPayloadTest::bodiesOverTheRequestBoundsAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("refusal");

    // Each holds a get that is answered on its own.
    const QByteArray get = R"("ctrl":"get","object":"items","value":["0x0101"])";
    const QString tooMany = QStringLiteral("request refused: too many values (over %1)")
                                    .arg(ComposeAndParseData::kMaxBodyValues);
    // 349,000 times three bytes is a little over a million. The good request stands first, so
    // applying objects while still counting would let it through before the bound is reached.
    QTest::newRow("a megabyte of empty arrays")
            << "[{" + get + "}," + QByteArray("[],").repeated(349000) + "[]]" << tooMany;
    QTest::newRow("340,000 empty ids")
            << R"({"ctrl":"get","object":"items","value":[)" + QByteArray("\"\",").repeated(340000)
                       + "\"\"]}"
            << tooMany;
    QByteArray keys;
    // The keys differ from one another, so the duplicate check has nothing to object to and the
    // number of values decides.
    for (int i = 0; i < 85000; ++i)
        keys += ",\"k" + QByteArray::number(i) + "\":0";
    QTest::newRow("85,000 distinct keys") << "{" + get + keys + "}" << tooMany;
    QByteArray ids;
    // kMaxBodyValues - 1 ids plus ctrl and the list itself make one more than the bound.
    for (int i = 0; i < ComposeAndParseData::kMaxBodyValues - 1; ++i)
        ids += (i ? "," : "") + QByteArray::number(i);
    QTest::newRow("one value more than a request holds")
            << R"({"ctrl":"get","value":[)" + ids + "]}" << tooMany;

    const QString over(ComposeAndParseData::kMaxFieldChars + 1, QChar(0x4F1A));
    const QString longText = QStringLiteral("request refused: \"%1\" of %2 characters (over %3)");
    for (const char *key : {"Status", "ctrl", "object", "status", "theme", "date", "start_time",
                            "end_time", "link_man", "code"}) {
        QJsonObject body{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray{"0x0101"}}};
        // insert replaces an existing key, so the rows for ctrl and object do not turn into
        // duplicated-key bodies.
        body.insert(QLatin1String(key), over);
        QTest::newRow(key) << QJsonDocument(body).toJson()
                           << longText.arg(QLatin1String(key))
                                      .arg(over.size())
                                      .arg(ComposeAndParseData::kMaxFieldChars);
    }
    QTest::newRow("inside request")
            << QJsonDocument(QJsonObject{{"ctrl", "get"}, {"request", QJsonObject{{"date", over}}}})
                       .toJson()
            << longText.arg("date").arg(over.size()).arg(ComposeAndParseData::kMaxFieldChars);
    // The first object is fine by itself. The whole array must be checked before anything is
    // applied, or its "get" would already be in m_ctrl when the second object is refused.
    QTest::newRow("in the second object of an array")
            << QJsonDocument(QJsonArray{QJsonObject{{"ctrl", "get"}}, QJsonObject{{"code", over}}})
                       .toJson()
            << longText.arg("code").arg(over.size()).arg(ComposeAndParseData::kMaxFieldChars);
}

// Nothing of such a request is kept or answered; one line says why.
void IotPayloadTest::bodiesOverTheRequestBoundsAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, refusal);
    auto codec = makeCodec();
    setAllFields(*codec);
    const QString before = fields(*codec);
    codec->doParseJsonData(body);
    QCOMPARE(fields(*codec), before);
    QVERIFY(codec->replyRefused());
    // The complete list is compared, so a second refusal line for the same body fails the test as
    // well.
    QCOMPARE(mLog->linesStartingWith("request refused: "), QStringList{refusal});
    QVERIFY(!mLog->contains("===> please check the string "));
    // The fields still hold an older request at this point; a null reply keeps that one from being
    // answered in place of the refused one.
    QVERIFY(codec->doCreateGetItemsAttrJson().isNull());

    // The next body is a request of its own.
    codec->doParseJsonData(R"({"ctrl":"get","object":"items","value":["0x0101"]})");
    // The refusal belongs to one body and is taken back by the next. If it stuck, a codec would
    // stay silent after a single oversized request.
    QVERIFY(!codec->replyRefused());
    QCOMPARE(codec->doCreateGetItemsAttrJson(),
             QString(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"","status":"off"}]})"));
}

// Under LeakSanitizer (the sanitizer build) any leak fails the run.
void IotPayloadTest::duplicatedKeyBodyParsedOftenLeaksNothing()
{
    const QByteArray body = R"({"ctrl":"get","nbject":"its","value":["0x"],"value":["0x"]})";
    auto codec = makeCodec();
    // Turns off the default category's debug lines for the 100,000 rounds. The rules are global to
    // the process, so they are put back before the QVERIFY below, which leaves the function when
    // it fails.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    for (int i = 0; i < 100000; ++i)
        codec->doParseJsonData(body);
    QLoggingCategory::setFilterRules(QString());
    // Neither of the two lists was ever stored.
    QVERIFY(codec->m_valueList.isEmpty());
}

// The rows reach the log in different ways: a request body, text that is no JSON, and a "request"
// value that is not an object, which is logged by itself without the body around it.
void IotPayloadTest::longTextsAreLoggedAsTheirHeadAndLength_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("text"); // what the line showed whole

    const QByteArray ids = "[" + QByteArray("\"\",").repeated(100000) + "\"\"]";
    const QByteArray list = R"({"ctrl":"get","object":"items","value":)" + ids + "}";
    QTest::newRow("request body") << list << "parse jsonData : " << QString::fromUtf8(list);
    const QByteArray garbage = "ctrl=get&" + QByteArray(300000, 'v');
    QTest::newRow("body that is no JSON")
            << garbage << "parse jsonData : " << QString::fromUtf8(garbage);
    // Head and length are counted in characters. The 150,000 characters and the 13 around them are
    // logged as 150013 chars, although the body has 450,013 bytes.
    const QString wide = QString(150000, QChar(0x4e2d));
    QTest::newRow("wide characters") << (R"({"object":")" + wide.toUtf8() + "\"}")
                                     << "parse jsonData : " << (R"({"object":")" + wide + "\"}");
    const QByteArray again = QByteArray(250000, 'r');
    QTest::newRow("request that is no object")
            << (R"({"request":")" + again + "\"}") << "request:" << QString::fromUtf8(again);
}

void IotPayloadTest::longTextsAreLoggedAsTheirHeadAndLength()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, prefix);
    QFETCH(QString, text);
    auto codec = makeCodec();
    codec->doParseJsonData(body);
    // The head is the first 200 characters of the text, with the prefix not counted. For the wide
    // row the line has 17 + 200 + 18 = 235 characters.
    QCOMPARE(mLog->linesStartingWith(prefix),
             QStringList{prefix + text.left(200) + QString("... (%1 chars)").arg(text.size())});
    // Looks at the other lines too, so a refusal or error message that repeats the long text would
    // also fail. The limit of 300 leaves room for the prefix and the length note.
    for (const QString &line : mLog->lines())
        QVERIFY2(line.size() < 300, qPrintable(line.left(300)));
}

// The moc file has to be included after this, because the Q_OBJECT class is declared in a source
// file and not in a header.
KELVARA_TEST_MAIN(IotPayloadTest)
#include "tst_iotpayload.moc"
