// The bounds of a LAN request, end to end: a real client on loopback sends
// frames to the panel's service, whose sessions keep each request text only
// as long as a request needs, refuse a body with more values than a request
// holds before Qt's parser builds them, and answer no id list whose reply
// would pass the budget in bytes as sent.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "devices/shareprovider.h"
#include "lanclient.h"
#include "lanfixture.h"
#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "network/netengine.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

const int kLight = 8;
// One UTF-16 unit but three bytes in UTF-8, so a text of this character tells a bound in
// characters from a bound in bytes.
const QChar kHan(0x4F1A);

// Compared as text, so key order and spacing count, and "off" holds only because init() sets
// 0x0101 to 0 before each test.
const char kGetBody[] =
    R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"","status":"off"}]})";

QJsonObject getRequest()
{
    return QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray{"0x0101"}}};
}

// The shortest text that must be refused: one character more than the bound.
QString overTheBound()
{
    return QString(ComposeAndParseData::kMaxFieldChars + 1, kHan);
}

// The whole log line for a text from overTheBound(). The tests compare it in full, so the length
// here has to stay in step with that function.
QString refusedText(const QString &key)
{
    return QStringLiteral("request refused: \"%1\" of %2 characters (over %3)")
            .arg(key)
            .arg(ComposeAndParseData::kMaxFieldChars + 1)
            .arg(ComposeAndParseData::kMaxFieldChars);
}

// Begins with the same "request refused: " as the refusals of a text, so a count on that shorter
// prefix takes in both kinds.
QString tooManyValues()
{
    return QStringLiteral("request refused: too many values (over %1)")
            .arg(ComposeAndParseData::kMaxBodyValues);
}

using Meeting = QList<QVariant>;

} // namespace

class LanFieldsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void putWithATextOverTheBoundIsRefused_data();
    void putWithATextOverTheBoundIsRefused();
    void meetingOverTheBoundIsNotHandedOnAndTheLastOneStays();
    void bodiesWithMoreValuesThanARequestAreRefused_data();
    void bodiesWithMoreValuesThanARequestAreRefused();
    void getWhoseReplyWouldPassTheBudgetIsNotAnswered_data();
    void getWhoseReplyWouldPassTheBudgetIsNotAnswered();

private:
    // The session goes on: a plain get is answered.
    void checkSessionAnswers(LanClient &client);
    // The event loop turns meanwhile: new clients are placed from it.
    bool waitForLines(const QString &prefix, int count, int timeoutMs = 20000) const
    {
        // Counts every matching line since init() cleared the log, not just new ones, so a caller
        // that waits repeatedly has to raise the count each time.
        return QTest::qWaitFor(
                [&] { return mLog->linesStartingWith(prefix).size() >= count; },
                scaledWait(timeoutMs));
    }

    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    // Made anew for each test, while the log, the bus peer and the items last for the whole run.
    // Declared last, it would also be destroyed before them.
    std::unique_ptr<LanService> mLan;
};

void LanFieldsTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);
    mItems = std::make_unique<ChangeItemState>();
    mItems->InitDeviceClass("hall", 1, "hall", 1, "0x0101", "", kLight, "relay:0x05;index:0x01");
    mItems->InitDeviceClass("porch", 2, "door", 1, "0x0103", "", kLight, "relay:0x06;index:0x01");
    mItems->CreateDevicesClass();
    QVERIFY(startBusOn(mPeer));
}

void LanFieldsTest::init()
{
    // Wait until nothing is left to send on the bus, or a command from the previous test could
    // turn up among this one's frames.
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    clearRelayTable();
    // Both lights start at 0: the get expects "off", and a put of "on" that was wrongly carried
    // out would show as a change.
    mItems->InitItemLocalState(1, "0x0101", 0, kLight);
    mItems->InitItemLocalState(1, "0x0103", 0, kLight);
    mLan = std::make_unique<LanService>(mDir.path());
    QVERIFY(mLan->port() != 0);
    // Cleared last, so that frames and log lines from the set-up above don't count towards the
    // test.
    mPeer.clear();
    mLog->clear();
}

void LanFieldsTest::cleanup()
{
    mLan.reset();
}

// A failed check here returns from this function only, not from the test that called it, which is
// why the tests call it as their last step.
void LanFieldsTest::checkSessionAnswers(LanClient &client)
{
    QVERIFY(client.send(LanClient::jsonFrame(0x0301, getRequest())));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->command, 0x0301);
    const auto message = LanClient::decodeIot(reply->payload);
    QVERIFY(message.has_value());
    QCOMPARE(message->body, QString(kGetBody));
}

void LanFieldsTest::putWithATextOverTheBoundIsRefused_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("refusal");
    const QJsonObject put{{"ctrl", "put"}, {"object", "0x0103"}, {"status", "on"}};
    for (const char *key : {"Status", "ctrl", "object", "status", "theme", "date", "start_time",
                            "end_time", "link_man", "code"}) {
        // insert() replaces "ctrl", "object" or "status" of the put and adds the other keys beside
        // them. Keys are case-sensitive, so "Status" is an addition and leaves "status" at "on".
        QJsonObject request = put;
        request.insert(QLatin1String(key), overTheBound());
        QTest::newRow(key) << request << refusedText(QLatin1String(key));
    }
    // The outer put stays valid, so only a check that also looks inside the nested object can
    // refuse this one.
    QJsonObject nested = put;
    nested.insert("request", QJsonObject{{"link_man", overTheBound()}});
    QTest::newRow("inside request") << nested << refusedText("link_man");
}

// Not carried out, not answered, and not kept for the frames after it.
void LanFieldsTest::putWithATextOverTheBoundIsRefused()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, refusal);
    LanClient client(mLan->port());
    QVERIFY(client.send(LanClient::iotFrame(0x0303, request)));
    // The log line shows that the frame has been dealt with; only then does silence mean that no
    // answer is coming.
    QVERIFY(waitForLines("request refused: ", 1));
    QVERIFY(client.staysSilent(300));
    QCOMPARE(mLog->linesStartingWith("request refused: "), QStringList{refusal});
    QCOMPARE(mItems->GetItemLocalState(1, "0x0103"), 0);
    QVERIFY(mPeer.frames().isEmpty());
    checkSessionAnswers(client);
}

void LanFieldsTest::meetingOverTheBoundIsNotHandedOnAndTheLastOneStays()
{
    QObject here;
    QList<Meeting> heard;
    // Any of the workers may get the client, so listen to them all. With "here" as context the
    // lambda runs in the test's thread, whichever thread emits, and "heard" needs no lock.
    for (DataSendRunning *worker : mLan->engine()->sessionWorkers()) {
        connect(worker, &DataSendRunning::onAddMeetingSig, &here,
                [&heard](const QString &theme, const QString &date, const QString &start,
                         const QString &end, const QString &linkMan, const QString &code) {
                    heard << Meeting{theme, date, start, end, linkMan, code};
                });
    }
    LanClient client(mLan->port());
    // Every text as long as a request's may be.
    const QString full(ComposeAndParseData::kMaxFieldChars, kHan);
    const QJsonObject meeting{{"theme", full},      {"date", full},     {"start_time", full},
                              {"end_time", full},   {"link_man", full}, {"code", full}};
    QVERIFY(client.send(LanClient::jsonFrame(0x0130, meeting)));
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 10000);
    const Meeting booked{full, full, full, full, full, full};
    QCOMPARE(heard.at(0), booked);

    QJsonObject longer = meeting;
    // The other five texts stay at the permitted length, so the refusal can only come from the
    // theme.
    longer.insert("theme", overTheBound());
    QVERIFY(client.send(LanClient::jsonFrame(0x0130, longer)));
    // A meeting frame without texts hands on the ones the session keeps.
    QVERIFY(client.send(LanClient::jsonFrame(0x0130, QJsonObject{})));
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 10000);
    // Had the refused frame been handed on, or just its theme kept, this second meeting would
    // carry the longer theme.
    QCOMPARE(heard.at(1), booked);
    QCOMPARE(mLog->linesStartingWith("request refused: "), QStringList{refusedText("theme")});
    QVERIFY(client.staysSilent(200));
    QCOMPARE(heard.size(), 2);
}

void LanFieldsTest::bodiesWithMoreValuesThanARequestAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("times");

    // Each but the first holds a get that is answered on its own.
    const QByteArray get = R"("ctrl":"get","object":"items","value":["0x0101"])";
    // Each repeat is an empty id and its comma, three bytes, and the last id closes the list
    // without a comma: about 1.02 MB in all.
    QTest::newRow("ten gets of 340,000 empty ids")
            << R"({"ctrl":"get","object":"items","value":[)" + QByteArray("\"\",").repeated(339990)
                       + "\"\"]}"
            << 10;
    QTest::newRow("a megabyte of empty arrays")
            << "[{" + get + "}," + QByteArray("[],").repeated(333000) + "[]]" << 3;
    // The keys k0 to k84999 all differ, so none replaces another; together they come to about 924
    // KB.
    QByteArray keys;
    for (int i = 0; i < 85000; ++i)
        keys += ",\"k" + QByteArray::number(i) + "\":0";
    QTest::newRow("85,000 distinct keys") << "{" + get + keys + "}" << 3;
}

void LanFieldsTest::bodiesWithMoreValuesThanARequestAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(int, times);
    LanClient client(mLan->port());
    // One frame at a time: the next is sent only after the refusal of the one before is logged,
    // hence i as the running count.
    for (int i = 1; i <= times; ++i) {
        QVERIFY(client.send(LanClient::frame(0x0301, 1, body)));
        QVERIFY(waitForLines(tooManyValues(), i));
    }
    QVERIFY(client.staysSilent(300));
    QCOMPARE(mLog->linesStartingWith("request refused: ").size(), times);
    checkSessionAnswers(client);
}

void LanFieldsTest::getWhoseReplyWouldPassTheBudgetIsNotAnswered_data()
{
    QTest::addColumn<int>("idLength");
    QTest::addColumn<int>("fill"); // the character that pads each id
    QTest::addColumn<bool>("answered");
    // A reply holds three bytes a character in UTF-8, and six for a control
    // character (\u0001), which the request may carry raw.
    QTest::newRow("Chinese ids within the budget") << 40 << int(kHan.unicode()) << true;
    // An id is 205 padding characters of three bytes and a digit, 616 bytes, against 118 for the
    // row above with its 40 characters.
    QTest::newRow("Chinese ids past the budget") << 206 << int(kHan.unicode()) << false;
    // As long in characters as the row above, but 206 bytes an id in the request and 1,231 in the
    // reply, where each padding character becomes six. A budget reckoned from the request's size
    // would miss it.
    QTest::newRow("control characters past the budget") << 206 << 0x01 << false;
}

void LanFieldsTest::getWhoseReplyWouldPassTheBudgetIsNotAnswered()
{
    QFETCH(int, idLength);
    QFETCH(int, fill);
    QFETCH(bool, answered);
    QByteArray ids;
    // As many ids as a list may hold, so that the size of the reply decides and not the number of
    // ids.
    for (int i = 0; i < ComposeAndParseData::kMaxIdList; ++i) {
        // Padding goes on the left and the number stays at the end, which keeps the ids distinct:
        // 12 at length 40 is 38 padding characters and "12".
        ids += (i ? ",\"" : "\"")
                + QString::number(i).rightJustified(idLength, QChar(fill), true).toUtf8() + "\"";
    }
    LanClient client(mLan->port());
    // Put together by hand because Qt's JSON writer would escape the control characters, and they
    // have to arrive raw.
    QVERIFY(client.send(
            LanClient::frame(0x0301, 1, R"({"ctrl":"get","object":"items","value":[)" + ids + "]}")));
    if (answered) {
        const auto reply = client.readFrame(20000);
        QVERIFY(reply.has_value());
        QVERIFY(reply->payload.size() <= ComposeAndParseData::kMaxReplyBytes);
        const auto message = LanClient::decodeIot(reply->payload);
        QVERIFY(message.has_value());
        // Every id comes back, so the reply was not cut short to fit the budget.
        QCOMPARE(LanClient::json(message->body.toUtf8()).value("items").toArray().size(),
                 ComposeAndParseData::kMaxIdList);
    } else {
        QVERIFY(waitForLines("reply of about ", 1));
        QVERIFY(client.staysSilent(300));
    }
    checkSessionAnswers(client);
}

KELVARA_TEST_MAIN(LanFieldsTest)
#include "tst_lanfields.moc"
