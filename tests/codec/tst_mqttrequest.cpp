// MQTT requests through the codec, as the MQTT session hands them over: the
// topic selects the operation, the request metrics name the reply topic, and
// the reply IotPayload carries the item states, over a small item table.

#include "codecrig.h"
#include "itemtable.h"
#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

// Tests append the operation path straight to this prefix, so the trailing slash belongs to it:
// the suffix "GET/switchs" gives "$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs".
const char kPanelTopic[] = "$EDC/vorna/A0B1C2D3E4F5/panel/";
// Built from the two ids that request() puts into its metrics, "client-9" and "req-17"; a change
// to either there must be made here too.
const char kReplyTopic[] = "$EDC/vorna/client-9/panel/REPLY/req-17";

// Page 1: 0x0101 on, 0x0102 off, light7 on; page 2: 0x0203 off; page 0:
// 0xab12 off. 0x0104 is shown off but its device is on.
TableCodec makeCodec()
{
    auto table = std::make_unique<ItemTable>();
    // The raw pointer is taken before the unique_ptr is moved away below. Moving hands over
    // ownership without relocating the table, so it stays good for filling the items.
    ItemTable *items = table.get();
    items->addItem(1, "0x0101", 1);
    items->addItem(1, "0x0102", 0);
    items->addItem(1, "light7", 1);
    items->addItem(2, "0x0203", 0);
    items->addItem(0, "0xab12", 0);
    items->addItem(1, "0x0104", 0);
    // Page state 0 and device state 1 differ for this item alone, so a reply naming 0x0104 shows
    // which of the two states it was read from.
    items->setDeviceState("0x0104", 1);
    return codecOnTable(std::move(table));
}

// Extra metrics follow the two request metrics, and the body stays empty unless given. Called
// without arguments it still yields a request that names a full reply topic.
QByteArray request(const QList<QPair<QString, QString>> &extra = {},
                   const QByteArray &body = QByteArray())
{
    QList<QPair<QString, QString>> metrics{{"request.id", "req-17"},
                                           {"requester.client.id", "client-9"}};
    return requestPayload(metrics + extra, body);
}

} // namespace

class MqttRequestTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void topicSelectsTheRequest_data();
    void topicSelectsTheRequest();
    void replyTopicComesFromBothRequestMetrics_data();
    void replyTopicComesFromBothRequestMetrics();
    void getSwitchsListsEveryPageItem();
    void getOneSwitchReadsTheDeviceState_data();
    void getOneSwitchReadsTheDeviceState();
    void putReadsBackThePageItsIdNames_data();
    void putReadsBackThePageItsIdNames();
    void onlyTheExactOnSwitchesOn_data();
    void onlyTheExactOnSwitchesOn();
    void getPageListsTheRequestedItems_data();
    void getPageListsTheRequestedItems();
    void undecodableRequestIsStillAnswered();
    void idListsPastTheBoundGetNoReply_data();
    void idListsPastTheBoundGetNoReply();

private:
    // Made once for the whole run and emptied by init(), so a check on it sees the lines of the
    // current row only.
    std::unique_ptr<LogCapture> mLog;
};

void MqttRequestTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
}

void MqttRequestTest::init()
{
    // Qt Test calls init() before every data row, not just every test function. The count of
    // refusal lines in idListsPastTheBoundGetNoReply depends on this.
    mLog->clear();
}

void MqttRequestTest::topicSelectsTheRequest_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("metrics");
    QTest::addColumn<int>("switches");

    // The order is that of the addItem calls in makeCodec(), not of the page numbers: page 0's
    // 0xab12 comes after page 2's 0x0203. The lists are compared in order, so a new item must be
    // added at the same place in both.
    const QStringList all{"0x0101|STRING|on", "0x0102|STRING|off", "light7|STRING|on",
                          "0x0203|STRING|off", "0xab12|STRING|off", "0x0104|STRING|off"};
    QTest::newRow("GET switchs") << "GET/switchs" << true << all << 0;
    QTest::newRow("GET switchs, trailing slash") << "GET/switchs/" << true << all << 0;
    // An empty topic level is skipped, so this reads as "GET/switchs" and lists all items.
    QTest::newRow("GET, empty level, switchs") << "GET//switchs" << true << all << 0;
    QTest::newRow("GET one switch") << "GET/switchs/0x0101" << true
                                    << QStringList{"status|STRING|on"} << 0;
    // Levels after the item id are ignored; the reply is the same as for the id alone.
    QTest::newRow("GET one switch, extra level")
            << "GET/switchs/0x0101/extra" << true << QStringList{"status|STRING|on"} << 0;
    // 0x0102 starts off, so the "on" in the reply comes from the command, whose status the test
    // sends with every row.
    QTest::newRow("PUT switchs") << "PUT/switchs/0x0102" << true
                                 << QStringList{"status|STRING|on"} << 1;
    QTest::newRow("GET lights") << "GET/lights/1" << false << QStringList{} << 0;
    QTest::newRow("GET airconditions") << "GET/airconditions" << false << QStringList{} << 0;
    QTest::newRow("GET without category") << "GET" << false << QStringList{} << 0;
    QTest::newRow("PUT without id") << "PUT/switchs" << false << QStringList{} << 0;
    // The trailing slash adds no id, so this is treated like the row before: no reply, and no
    // command for an item with an empty name.
    QTest::newRow("PUT with empty id") << "PUT/switchs/" << false << QStringList{} << 0;
    QTest::newRow("PUT page") << "PUT/page/3" << false << QStringList{} << 0;
    // Operation and category are matched by case. The lower-case put row carries a valid id and
    // status, yet must switch nothing.
    QTest::newRow("lower-case get") << "get/switchs" << false << QStringList{} << 0;
    QTest::newRow("lower-case put") << "put/switchs/0x0102" << false << QStringList{} << 0;
    QTest::newRow("lower-case category") << "GET/Switchs" << false << QStringList{} << 0;
    QTest::newRow("REPLY") << "REPLY/req-17" << false << QStringList{} << 0;
    // A second "panel" level makes the topic unusable as a whole: neither the GET before it is
    // answered nor the PUT after it carried out.
    QTest::newRow("panel twice") << "GET/switchs/panel/PUT/switchs/0x0102" << false
                                 << QStringList{} << 0;
}

void MqttRequestTest::topicSelectsTheRequest()
{
    QFETCH(QString, suffix);
    QFETCH(bool, answered);
    QFETCH(QStringList, metrics);
    QFETCH(int, switches);
    TableCodec c = makeCodec();
    // Every row sends status "on", the GET rows too. An expected count of 0 switches therefore
    // shows that the topic, and not the metric, decides whether an item is switched.
    c.codec->doParseData(request({{"status", "on"}}), QLatin1String(kPanelTopic) + suffix);
    // An unanswered request leaves both the reply topic and the payload empty; the two are checked
    // together, so neither may be set without the other.
    QCOMPARE(c.codec->replyTopic(), answered ? QString(kReplyTopic) : QString());
    QCOMPARE(c.codec->replyPayload().isEmpty(), !answered);
    // An empty payload decodes as ok with no metrics and no body, which lets the unanswered rows
    // share the checks below.
    const DecodedPayload reply = decodePayload(c.codec->replyPayload());
    QVERIFY(reply.ok);
    QCOMPARE(reply.metrics, metrics);
    QVERIFY(!reply.hasBody);
    QCOMPARE(c.items->switches().size(), switches);
}

void MqttRequestTest::replyTopicComesFromBothRequestMetrics_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("topic");
    QTest::newRow("both") << request() << kReplyTopic;
    // A missing metric leaves its place in the topic empty instead of holding back the reply;
    // without a request id the topic ends in "REPLY/".
    QTest::newRow("no request id") << requestPayload({{"requester.client.id", "C"}})
                                   << "$EDC/vorna/C/panel/REPLY/";
    QTest::newRow("no client id") << requestPayload({{"request.id", "R"}})
                                  << "$EDC/vorna//panel/REPLY/R";
    // Even an empty message is answered, since the operation comes from the topic and not from the
    // payload.
    QTest::newRow("neither") << QByteArray() << "$EDC/vorna//panel/REPLY/";
}

void MqttRequestTest::replyTopicComesFromBothRequestMetrics()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, topic);
    TableCodec c = makeCodec();
    c.codec->doParseData(message, QLatin1String(kPanelTopic) + "GET/switchs/0x0101");
    QCOMPARE(c.codec->replyTopic(), topic);
}

void MqttRequestTest::getSwitchsListsEveryPageItem()
{
    TableCodec c = makeCodec();
    // The byte comparison covers only the start of the reply, the first two items in table order.
    // The later check decodes the payload to look for the last item added.
    c.codec->doParseData(request(), QLatin1String(kPanelTopic) + "GET/switchs");
    // The exact reply of the first two items shows the wire form.
    QVERIFY(toHex(c.codec->replyPayload())
                    .startsWith("C2 B8 02 0E 0A 06 30 78 30 31 30 31 10 05 42 02 6F 6E "
                                "C2 B8 02 0F 0A 06 30 78 30 31 30 32 10 05 42 03 6F 66 66"));
    // The page state, not the device's: 0x0104 is shown off.
    QVERIFY(decodePayload(c.codec->replyPayload()).metrics.contains("0x0104|STRING|off"));
}

void MqttRequestTest::getOneSwitchReadsTheDeviceState_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("status");
    QTest::newRow("on") << "0x0101" << "on";
    QTest::newRow("off") << "0x0102" << "off";
    // The counterpart of the full list, which shows this same item as off: asking for one switch
    // reads the device state, 1, and not the page state, 0.
    QTest::newRow("device on, page off") << "0x0104" << "on";
    // An id the table doesn't hold is still answered, as off.
    QTest::newRow("unknown item") << "0x0909" << "off";
}

void MqttRequestTest::getOneSwitchReadsTheDeviceState()
{
    QFETCH(QString, id);
    QFETCH(QString, status);
    TableCodec c = makeCodec();
    c.codec->doParseData(request(), QLatin1String(kPanelTopic) + "GET/switchs/" + id);
    QCOMPARE(decodePayload(c.codec->replyPayload()).metrics,
             QStringList{"status|STRING|" + status});
}

void MqttRequestTest::putReadsBackThePageItsIdNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reply");
    QTest::newRow("0x0203 on, page 2") << "0x0203" << "on" << "on";
    QTest::newRow("0x0101 off, page 1") << "0x0101" << "off" << "off";
    QTest::newRow("light7 on, page 1") << "light7" << "on" << "on";
    QTest::newRow("0xab12 on, page 0") << "0xab12" << "on" << "on";
    // The command is passed on for an unknown item too, but reading it back gives off. This is the
    // row that tells a state read back from a mere echo of the requested status.
    QTest::newRow("unknown item") << "0x0909" << "on" << "off";
}

void MqttRequestTest::putReadsBackThePageItsIdNames()
{
    QFETCH(QString, id);
    QFETCH(QString, status);
    QFETCH(QString, reply);
    TableCodec c = makeCodec();
    c.codec->doParseData(request({{"status", status}}), QLatin1String(kPanelTopic) + "PUT/switchs/" + id);
    // Exactly one command is recorded per PUT, with the id as the topic spells it, whether or not
    // the table knows that id.
    QCOMPARE(c.items->switches().size(), 1);
    QCOMPARE(c.items->switches().at(0).itemid, id);
    QCOMPARE(c.items->switches().at(0).state, status == "on" ? 1 : 0);
    QCOMPARE(c.codec->replyTopic(), QString(kReplyTopic));
    QCOMPARE(decodePayload(c.codec->replyPayload()).metrics, QStringList{"status|STRING|" + reply});
    // The log line has to carry the state that was read back, so for 0x0909 it says off although
    // on was requested.
    QVERIFY(mLog->contains("item_id_state = " + reply));
}

void MqttRequestTest::onlyTheExactOnSwitchesOn_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("state");
    QTest::newRow("on") << request({{"status", "on"}}) << 1;
    QTest::newRow("ON") << request({{"status", "ON"}}) << 0;
    QTest::newRow("On") << request({{"status", "On"}}) << 0;
    QTest::newRow("1") << request({{"status", "1"}}) << 0;
    QTest::newRow("on with blank") << request({{"status", "on "}}) << 0;
    // A PUT without a status isn't ignored: it counts as off and switches the item accordingly.
    QTest::newRow("no status metric") << request() << 0;
    // The body's "status" is no metric.
    QTest::newRow("status in the body only") << request({}, R"({"status":"on"})") << 0;
}

void MqttRequestTest::onlyTheExactOnSwitchesOn()
{
    QFETCH(QByteArray, message);
    QFETCH(int, state);
    TableCodec c = makeCodec();
    c.codec->doParseData(message, QLatin1String(kPanelTopic) + "PUT/switchs/0x0102");
    // 0x0102 is off from the start, so in the rows that expect 0 its page state alone couldn't
    // show that a command was made; the recorded switch does.
    QCOMPARE(c.items->switches().size(), 1);
    QCOMPARE(c.items->switches().at(0).state, state);
    QCOMPARE(c.items->GetItemLocalState(1, "0x0102"), state);
}

void MqttRequestTest::getPageListsTheRequestedItems_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("metrics");
    QTest::addColumn<QByteArray>("json");

    // The pageid is the "3" of the topic, although both items sit on page 1: the ids are looked up
    // whatever page is asked for. QJsonObject keeps its keys sorted, hence the alphabetical order
    // in the expected text.
    QTest::newRow("ctrl get")
            << QByteArray(R"({"ctrl":"get","object":"items","value":["0x0101","0x0102"]})")
            << QStringList{"0x0101|STRING|on", "0x0102|STRING|off"}
            << QByteArray(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"3","status":"on"},)"
                          R"({"groupattr":"","groupid":"","itemid":"0x0102","pageid":"3","status":"off"}]})");
    // Without ctrl the metrics still carry both states, while the JSON body keeps one empty object
    // for each requested id.
    QTest::newRow("no ctrl: empty objects")
            << QByteArray(R"({"object":"items","value":["0x0101","0x0102"]})")
            << QStringList{"0x0101|STRING|on", "0x0102|STRING|off"}
            << QByteArray(R"({"items":[{},{}]})");
    // The ctrl in the body only picks the shape of the JSON objects here. The operation stays the
    // GET of the topic.
    QTest::newRow("ctrl put: id and status")
            << QByteArray(R"({"ctrl":"put","object":"items","value":["0x0101"]})")
            << QStringList{"0x0101|STRING|on"}
            << QByteArray(R"({"items":[{"itemid":"0x0101","status":"on"}]})");
    // Page replies call every state but 0 on, an unknown item's 2 included.
    QTest::newRow("unknown and non-text ids")
            << QByteArray(R"({"ctrl":"get","object":"items","value":["0x0909",5]})")
            << QStringList{"0x0909|STRING|on", "|STRING|on"}
            << QByteArray(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0909","pageid":"3","status":"on"},)"
                          R"({"groupattr":"","groupid":"","itemid":"","pageid":"3","status":"on"}]})");
    QTest::newRow("no object: empty key")
            << QByteArray(R"({"ctrl":"get","value":[]})") << QStringList{}
            << QByteArray(R"({"":[]})");
    // A missing body is handled like one without object and value: the reply still has a body,
    // with an empty key and an empty list.
    QTest::newRow("no body") << QByteArray() << QStringList{} << QByteArray(R"({"":[]})");
}

void MqttRequestTest::getPageListsTheRequestedItems()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, metrics);
    QFETCH(QByteArray, json);
    TableCodec c = makeCodec();
    c.codec->doParseData(request({}, body), QLatin1String(kPanelTopic) + "GET/page/3");
    QCOMPARE(c.codec->replyTopic(), QString(kReplyTopic));
    const DecodedPayload reply = decodePayload(c.codec->replyPayload());
    QVERIFY(reply.ok);
    QCOMPARE(reply.metrics, metrics);
    // Compared byte for byte, so key order and the compact form without blanks are part of what is
    // fixed here.
    QCOMPARE(reply.body, json);
}

void MqttRequestTest::undecodableRequestIsStillAnswered()
{
    TableCodec c = makeCodec();
    // The request metrics, then bytes that are no IotPayload field.
    const QByteArray message = request() + fromHex("FF FF FF FF FF FF FF FF FF FF FF");
    // What was decoded before the bad bytes stays in use: both request metrics are read, so the
    // reply topic is complete and the PUT is carried out. 0x0101 starts on, so going off is a real
    // change.
    c.codec->doParseData(message, QLatin1String(kPanelTopic) + "PUT/switchs/0x0101");
    QVERIFY(mLog->contains("IotPayload decoded in part only"));
    QCOMPARE(c.codec->replyTopic(), QString(kReplyTopic));
    // No status metric: the item goes off.
    QCOMPARE(c.items->switches().at(0).state, 0);
    QCOMPARE(decodePayload(c.codec->replyPayload()).metrics, QStringList{"status|STRING|off"});
}

// The MQTT page request and the LAN get alike: a list no panel has, or one
// whose reply would pass the budget in bytes as sent, is refused before any
// reply is built.
void MqttRequestTest::idListsPastTheBoundGetNoReply_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("idLength");
    QTest::addColumn<int>("fill"); // the character that pads each id
    QTest::addColumn<QString>("refusal"); // empty: answered

    const int x = 'x';
    const int cjk = 0x4F1A;
    QTest::newRow("as many ids as the bound") << ComposeAndParseData::kMaxIdList << 6 << x << "";
    QTest::newRow("one id past the bound")
            << ComposeAndParseData::kMaxIdList + 1 << 6 << x
            << QString("id list of %1 ids over %2, no reply")
                       .arg(ComposeAndParseData::kMaxIdList + 1)
                       .arg(ComposeAndParseData::kMaxIdList);
    // Long ids alone are no reason to refuse: with 200 one-byte characters each, a full list still
    // fits the byte budget.
    QTest::newRow("the bound's count of long ids")
            << ComposeAndParseData::kMaxIdList << 200 << x << "";
    // Only eight ids, so the count can't refuse them, but they hold 8 x 40000 = 320000 characters
    // before the reply adds anything of its own.
    QTest::newRow("few ids too long to answer") << 8 << 40000 << x << "reply of about ";
    // This list fails earlier than the others, on the number of values in the body, hence the
    // different message. With a length of 0 each id is cut to "".
    QTest::newRow("empty ids past the bound")
            << 340000 << 0 << x
            << QString("request refused: too many values (over %1)")
                       .arg(ComposeAndParseData::kMaxBodyValues);
    // Three bytes a character in UTF-8; a control character takes six in
    // the reply's JSON (\u0001), though Qt reads it raw.
    QTest::newRow("the bound's count of Chinese ids")
            << ComposeAndParseData::kMaxIdList << 40 << cjk << "";
    // For a one-digit index, 204 fill characters of three bytes and the digit make 613 bytes per
    // id, against 200 in the row of long ids that is answered.
    QTest::newRow("Chinese ids too long to answer")
            << ComposeAndParseData::kMaxIdList << 205 << cjk << "reply of about ";
    QTest::newRow("control characters too long to answer")
            << ComposeAndParseData::kMaxIdList << 206 << 0x01 << "reply of about ";
}

// Builds one body and sends it down both paths, each with a codec of its own so that no values or
// refusal carry over. Both must agree: either every id is answered within the byte budget, or
// nothing is built at all.
void MqttRequestTest::idListsPastTheBoundGetNoReply()
{
    QFETCH(int, count);
    QFETCH(int, idLength);
    QFETCH(int, fill);
    QFETCH(QString, refusal);
    QByteArray ids;
    for (int i = 0; i < count; ++i) {
        // The fill goes in front and longer text is cut: index 12 with length 6 and fill x gives
        // "xxxx12". The index keeps the ids apart.
        const QByteArray id =
                QString::number(i).rightJustified(idLength, QChar(fill), true).toUtf8();
        ids += (i ? ",\"" : "\"") + id + "\"";
    }
    const QByteArray body = R"({"ctrl":"get","object":"items","value":[)" + ids + "]}";

    TableCodec mqtt = makeCodec();
    mqtt.codec->doParseData(request({}, body), QLatin1String(kPanelTopic) + "GET/page/3");
    TableCodec lan = makeCodec();
    lan.codec->doParseJsonData(body);
    // The LAN path takes three calls in this order: parse the request, build the JSON from the
    // values it left, then wrap that JSON as a payload. A refusal shows as a null string here,
    // which the last call must turn into an empty payload.
    const QString json = lan.codec->doCreateGetItemsAttrJson();
    const QByteArray lanPayload = lan.codec->doGetProTobufData(json);

    if (refusal.isEmpty()) {
        QCOMPARE(mqtt.codec->replyTopic(), QString(kReplyTopic));
        // Every id needs its own metric and, below, its own JSON object; a reply cut down to fit
        // the budget would fail here.
        QCOMPARE(decodePayload(mqtt.codec->replyPayload()).metrics.size(), count);
        QVERIFY(!mqtt.codec->replyRefused());
        QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object().value("items").toArray().size(),
                 count);
        QVERIFY(decodePayload(lanPayload).hasBody);
        QVERIFY(mqtt.codec->replyPayload().size() <= ComposeAndParseData::kMaxReplyBytes);
        QVERIFY(lanPayload.size() <= ComposeAndParseData::kMaxReplyBytes);
    } else {
        QVERIFY(mqtt.codec->replyTopic().isEmpty());
        QVERIFY(mqtt.codec->replyPayload().isEmpty());
        QVERIFY(mqtt.codec->replyRefused());
        QVERIFY(json.isNull());
        QVERIFY(lanPayload.isEmpty());
        // Not kept for the session's next request either.
        QVERIFY(lan.codec->m_valueList.isEmpty());
        // One line each, MQTT and LAN.
        QCOMPARE(mLog->linesStartingWith(refusal).size(), 2);
        // The reply JSON must not be logged for a refused request.
        QVERIFY(!mLog->containsText("strJson = "));
    }
    // Holds for answered and refused rows alike: ids of 40000 characters must not be copied whole
    // into a log line. The failure message is cut to 300 characters for the same reason.
    for (const QString &line : mLog->lines())
        QVERIFY2(line.size() < 300, qPrintable(line.left(300)));
}

KELVARA_TEST_MAIN(MqttRequestTest)
#include "tst_mqttrequest.moc"
