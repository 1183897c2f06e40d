// The codec over the panel itself: its own ItemState controller, the real
// item-status model and device registry, and the pseudo-terminal bus. Remote
// gets read what the devices say, remote puts reach the relay board, and a
// LAN put from a worker thread is carried out on the GUI thread.

#include "busrig.h"
#include "codecrig.h"
#include "core/changeitemstate.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

const int kLight = 8;
const char kPanelTopic[] = "$EDC/vorna/A0B1C2D3E4F5/panel/";

QByteArray request(const QList<QPair<QString, QString>> &extra = {})
{
    return requestPayload(QList<QPair<QString, QString>>{{"request.id", "R"},
                                                         {"requester.client.id", "C"}}
                          + extra);
}

} // namespace

class CodecPanelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void mqttPutSwitchesTheRelayAndAnswersThePageState();
    void mqttGetReadsTheDevicesAndThePages();
    void lanPutFromAWorkerReachesTheBusAndTheReplyShowsIt();

private:
    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
};

void CodecPanelTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    // No "config.xml": the panel keeps its default bus address 0x01.
    QVERIFY(mDir.isValid());
    QCOMPARE(getPannelDeviceID(), uchar(0x01));

    // As main.qml does while it loads.
    mItems = std::make_unique<ChangeItemState>();
    mItems->InitDeviceClass("hall", 1, "hall", 1, "0x0101", "", kLight, "relay:0x05;index:0x01");
    mItems->InitDeviceClass("desk", 2, "study", 1, "0x0203", "", kLight, "relay:0x05;index:0x02");
    mItems->CreateDevicesClass();
    mItems->InitItemLocalState(1, "0x0101", 0, kLight);
    mItems->InitItemLocalState(2, "0x0203", 0, kLight);
    QVERIFY(startBusOn(mPeer));
}

void CodecPanelTest::init()
{
    QVERIFY(waitUntilSent());
    mPeer.clear();
    mLog->clear();
}

void CodecPanelTest::mqttPutSwitchesTheRelayAndAnswersThePageState()
{
    ComposeAndParseData codec;
    codec.doParseData(request({{"status", "on"}}), QLatin1String(kPanelTopic) + "PUT/switchs/0x0203");
    QCOMPARE(codec.replyTopic(), QString("$EDC/vorna/C/panel/REPLY/R"));
    QCOMPARE(decodePayload(codec.replyPayload()).metrics, QStringList{"status|STRING|on"});
    QVERIFY(mLog->contains("item_id_state = on"));
    QCOMPARE(mItems->GetItemLocalState(2, "0x0203"), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x05, 0x02, 0x02));

    ComposeAndParseData off;
    off.doParseData(request({{"status", "off"}}), QLatin1String(kPanelTopic) + "PUT/switchs/0x0203");
    QCOMPARE(decodePayload(off.replyPayload()).metrics, QStringList{"status|STRING|off"});
    QVERIFY(mPeer.waitForFrames(2, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(1).bytes), relayCommand(0x01, 0x05, 0x02, 0x00));
}

void CodecPanelTest::mqttGetReadsTheDevicesAndThePages()
{
    // The device goes on through the panel's own road, the page stays off.
    mItems->SetItemState("0x0101", 1);
    ComposeAndParseData one;
    one.doParseData(request(), QLatin1String(kPanelTopic) + "GET/switchs/0x0101");
    QCOMPARE(decodePayload(one.replyPayload()).metrics, QStringList{"status|STRING|on"});

    ComposeAndParseData all;
    all.doParseData(request(), QLatin1String(kPanelTopic) + "GET/switchs");
    QCOMPARE(decodePayload(all.replyPayload()).metrics,
             (QStringList{"0x0101|STRING|off", "0x0203|STRING|off"}));
    mItems->SetItemState("0x0101", 0);
    // Both commands at the board before the next test looks at the line.
    QVERIFY(mPeer.waitForFrames(2, 5000));
}

void CodecPanelTest::lanPutFromAWorkerReachesTheBusAndTheReplyShowsIt()
{
    auto codec = std::make_unique<ComposeAndParseData>();
    const QByteArray frame = ComposeAndParseData::doCreateData(
            0x0303, 3,
            requestPayload({}, R"({"ctrl":"put","object":"0x0101","status":"on"})"));
    QByteArray reply;
    // The session worker's part: read, decode (the switch), build the reply.
    QThread *worker = QThread::create([&] {
        codec->doParseTCPDataForByte(frame);
        codec->doReplyTCPRequest();
        codec->m_itemId = codec->m_object;
        codec->m_object = "items";
        reply = codec->doGetProTobufData(codec->doCreateGetItemsAttrJson());
    });
    // Waits serving events: the put goes to this thread and waits for it.
    // (A signal spy on finished would be filled in the worker's thread.)
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
    delete worker;

    QCOMPARE(mItems->GetItemLocalState(1, "0x0101"), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x05, 0x01, 0x01));
    const DecodedPayload decoded = decodePayload(reply);
    QCOMPARE(decoded.metrics, QStringList{"status|STRING|on"});
    QCOMPARE(decoded.body, QByteArray(R"({"items":[{"itemid":"0x0101","status":"on"}]})"));

    codec.reset();
    QVERIFY(mLog->contains("~ComposeAndParseData did..."));
}

KELVARA_TEST_MAIN(CodecPanelTest)
#include "tst_codecpanel.moc"
