// The LAN commands end to end: real TCP clients on loopback speak LAN frames
// to the panel's service, which answers from the item-status model and the
// device registry, switches items on the bus (a pseudo-terminal board) and
// streams files from a folder of the test's.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "devices/shareprovider.h"
#include "lanclient.h"
#include "network/composeandparsedata.h"
#include "network/logthrottle.h"
#include "lanfixture.h"
#include "logcapture.h"
#include "network/netengine.h"
#include "network/nettransthread.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QJsonArray>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

const int kLight = 8;
const int kPowerItem = 17;

const char kGetBody[] =
    R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"","status":"off"},)"
    R"({"groupattr":"","groupid":"","itemid":"0x0102","pageid":"","status":"off"}]})";

QJsonObject getRequest(const QStringList &ids)
{
    return QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray::fromStringList(ids)}};
}

QByteArray getFrame(int command, int type, const QStringList &ids)
{
    return type == 1 ? LanClient::jsonFrame(command, getRequest(ids))
                     : LanClient::iotFrame(command, getRequest(ids));
}

QJsonObject putRequest(const QString &item, const QString &status)
{
    return QJsonObject{{"ctrl", "put"}, {"object", item}, {"status", status}};
}

QByteArray blockResult(int command, int block, const QString &status)
{
    return LanClient::jsonFrame(command, QJsonObject{{"Blocknum", block}, {"Status", status}});
}

QByteArray transferDone(int command, int blocks, const QString &status)
{
    return LanClient::jsonFrame(command, QJsonObject{{"Blocksize", blocks}, {"Status", status}});
}

QByteArray startFrame(int command)
{
    return LanClient::jsonFrame(command, QJsonObject{});
}

int blockIndex(const LanReply &reply)
{
    return (uchar(reply.payload.at(0)) << 8) | uchar(reply.payload.at(1));
}

QList<int> commands(const QList<LanReply> &replies)
{
    QList<int> out;
    for (const LanReply &reply : replies)
        out << reply.command;
    return out;
}

using Metrics = QList<QPair<QString, QString>>;

// A byte count that the connections counting into it own, so that a count
// arriving after the test is done goes nowhere harmful.
using Counter = std::shared_ptr<std::atomic<qint64>>;

// Counts, in the worker's own thread, the bytes of the frames of the given
// commands that the worker hands on for sending. Connected before the
// worker has any client, so that the worker sees the connection whole.
Counter countSentBytes(DataSendRunning *worker, const QSet<int> &counted)
{
    const Counter made = std::make_shared<std::atomic<qint64>>(0);
    const auto count = [made, counted](QObject *, const QByteArray &frames) {
        const int command = frames.size() > 4 ? (uchar(frames.at(2)) << 8) | uchar(frames.at(3)) : 0;
        if (counted.contains(command))
            *made += frames.size();
    };
    QObject::connect(worker, &DataSendRunning::evt_SendData, worker, count, Qt::DirectConnection);
    QObject::connect(worker, &DataSendRunning::evt_SendBlocks, worker, count, Qt::DirectConnection);
    return made;
}

// The same for the download frames: description and blocks.
Counter countDownloadBytes(DataSendRunning *worker)
{
    return countSentBytes(worker, {0x0106, 0x010A, 0x0206, 0x020A});
}

// Counts, in the transfer thread, the bytes it hands to its worker.
Counter countReceivedBytes(netTransThread *trans)
{
    const Counter received = std::make_shared<std::atomic<qint64>>(0);
    QObject::connect(
        trans, &netTransThread::evt_AddSendData, trans,
        [received](QObject *, const QByteArray &bytes) { *received += bytes.size(); },
        Qt::DirectConnection);
    return received;
}

// The panel's end of the client's connection.
int panelSide(quint16 port, const LanClient &client)
{
    return client.panelSide(port);
}

// Makes the panel's send buffer for the client small, so that the kernel
// holds few of the bytes the panel sends it.
bool narrowPanelSide(quint16 port, const LanClient &client)
{
    const int fd = panelSide(port, client);
    const int size = 4096;
    return fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0;
}

// What the panel holds of the bytes it made for a client: every byte made,
// less what the kernel holds on either side of the connection.
qint64 heldByPanel(qint64 made, int panelFd, const LanClient &client)
{
    int kernelOut = 0;
    ioctl(panelFd, SIOCOUTQ, &kernelOut);
    return made - kernelOut - client.unreadBytes();
}

// Waits without turning the event loop (the GUI thread stays busy).
bool waitWithoutEvents(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(scaledWait(timeoutMs));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

class LanSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadSendsTheDescriptionThenEveryBlock_data();
    void downloadSendsTheDescriptionThenEveryBlock();
    void missingFileIsAnnouncedWithoutBlocks();
    void blockResultResendsOnlyAFailedBlock_data();
    void blockResultResendsOnlyAFailedBlock();
    void resendNotOfTheFileInProgressIsRefused_data();
    void resendNotOfTheFileInProgressIsRefused();
    void completionReleasesTheReaderOnlyWhenItMatches();
    void completionDuringATransferEndsIt();
    void newStartReplacesTheTransfer_data();
    void newStartReplacesTheTransfer();

    void getIsAnsweredWithEveryPageItemAndTheAskedStates_data();
    void getIsAnsweredWithEveryPageItemAndTheAskedStates();
    void framesThatAskForNothingAreNotAnswered_data();
    void framesThatAskForNothingAreNotAnswered();
    void getOverTheIdBoundIsNotAnswered_data();
    void getOverTheIdBoundIsNotAnswered();
    void putOverIotPayloadSwitchesTheItemOnTheGuiThread();
    void putOverJsonIsAnsweredButSwitchesNothing();
    void threeFramesInOneWriteGiveThreeRepliesInOrder();
    void frameWrittenByteByByteGivesOneReply();
    void meetingIsHandedOnUnansweredAndItsCodeNeverLogged();
    void meetingCodeNeverReachesTheLog_data();
    void meetingCodeNeverReachesTheLog();

    void clientsOfOneWorkerInterleavingHalfFramesGetTheirOwnReplies();
    void clientLeavingMidFrameLeavesNothingForTheNext();
    void pushReachesEveryClientBehindItsQueuedFrames();
    void pushWithoutClientsDoesNothing();
    void idleClientLeavesItsWorkerAsleep();
    void pagePowerItemPushesReachConnectedClients();

    void floodOfRefusedBodiesLogsTenAndACount_data();
    void floodOfRefusedBodiesLogsTenAndACount();
    void resetMidDownloadLeavesOthersServed();
    void clientsResettingMidDownloadLeaveAQuietLog();
    void downloadInProgressKeepsItsClientPastTheIdleTime();
    void clientThatNeverReadsHoldsItsTransferNotTheFile();
    void oversizedLengthClosesTheClient_data();
    void oversizedLengthClosesTheClient();
    void inputPastTheLargestFrameWaitsInTheKernel();
    void clientThatLeavesTooMuchUnsentIsAborted();
    void largestFrameIsTakenWholeWhileTheWorkerIsBusy();
    void resentBlocksKeepToTheLowMark();
    void clientThatDoesNotReadWaitsForItsReplies();
    void manyFramesInOneWriteShareTheWorker();
    void framesOfAClientThatLeftAreNotAnswered();
    void downloadKeepsItsPlaceAtTheClientBound_data();
    void downloadKeepsItsPlaceAtTheClientBound();

private:
    QString folder() const { return mDir.path() + "/files/"; }
    bool writeFile(const QString &name, const QByteArray &content) const
    {
        return mDir.writeFile("files/" + name, content);
    }
    // Waits without turning the event loop (the GUI thread stays busy).
    bool waitForText(const QString &text, int timeoutMs = 10000) const
    {
        return waitWithoutEvents([this, &text]() { return mLog->containsText(text); }, timeoutMs);
    }
    bool receivedChunks(int count) const
    {
        return mLog->linesStartingWith("SocketThread: AddSendData start = ").size() >= count;
    }
    // Serves the content as "images.zip" with one worker to a client that
    // reads nothing and starts its download (a panel side that takes little
    // when narrow); true once the panel has stopped queuing its blocks.
    bool startStalledDownload(const QByteArray &content, Counter *made,
                              std::unique_ptr<LanClient> *client, bool narrow = false);
    void checkBlocks(const QList<LanReply> &blocks, int command, const QByteArray &content,
                     int firstIndex = 0);
    void checkGetReply(const LanReply &reply, int command);

    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    std::unique_ptr<LanService> mLan;
};

void LanSessionTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    QVERIFY(QDir(mDir.path()).mkpath("files"));
    setPannelDeviceID(0x01);
    mItems = std::make_unique<ChangeItemState>();
    mItems->InitDeviceClass("hall", 1, "hall", 1, "0x0101", "", kLight, "relay:0x05;index:0x01");
    mItems->InitDeviceClass("desk", 2, "study", 1, "0x0102", "", kLight, "relay:0x05;index:0x02");
    mItems->InitDeviceClass("porch", 3, "door", 1, "0x0103", "", kLight, "relay:0x06;index:0x01");
    mItems->InitDeviceClass("page power", 4, "hall", 1, "0x0117", "", kLight,
                            "relay:0x07;index:0x02");
    mItems->CreateDevicesClass();
    QVERIFY(startBusOn(mPeer));
    // The process-wide service, which the page power item starts, listens
    // on a free loopback port.
    TcpServerManager::useSettings(LanService::loopback(folder()));
}

void LanSessionTest::init()
{
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    clearRelayTable();
    mItems->InitItemLocalState(1, "0x0101", 0, kLight);
    mItems->InitItemLocalState(1, "0x0102", 1, kLight);
    mItems->InitItemLocalState(1, "0x0103", 0, kLight);
    mItems->InitItemLocalState(1, "0x0117", 0, kPowerItem);
    mPeer.clear();
    // Lines of refused input are logged ten of a kind a second: each case
    // begins anew.
    LogThrottle::instance().restart();
    mLog->clear();
}

void LanSessionTest::cleanup()
{
    mLan.reset();
}

bool LanSessionTest::startStalledDownload(const QByteArray &content, Counter *made,
                                          std::unique_ptr<LanClient> *client, bool narrow)
{
    if (!writeFile("images.zip", content))
        return false;
    mLan = std::make_unique<LanService>(folder(), 1);
    *made = countDownloadBytes(mLan->engine()->sessionWorkers().at(0));
    *client = std::make_unique<LanClient>(mLan->port(), 4096);
    if (!QTest::qWaitFor([this]() { return mLog->count("doNewClientConnected:done") == 1; },
                         scaledWait(5000)))
        return false;
    if (narrow && !narrowPanelSide(mLan->port(), **client))
        return false;
    if (!(*client)->send(startFrame(0x0109)))
        return false;
    const Counter counted = *made;
    return QTest::qWaitFor([counted]() { return counted->load() > 64 * 1024; }, scaledWait(10000));
}

void LanSessionTest::checkBlocks(const QList<LanReply> &blocks, int command,
                                 const QByteArray &content, int firstIndex)
{
    for (int i = 0; i < blocks.size(); ++i) {
        const LanReply &block = blocks.at(i);
        const int index = firstIndex + i;
        QCOMPARE(block.command, command);
        QCOMPARE(block.type, 2);
        QVERIFY(block.trailerOk);
        QCOMPARE(blockIndex(block), index);
        QCOMPARE(block.payload.mid(2), content.mid(index * 1300, 1300));
        QCOMPARE(block.length, quint32(block.payload.size() + 2));
    }
}

void LanSessionTest::checkGetReply(const LanReply &reply, int command)
{
    QCOMPARE(reply.command, command);
    QCOMPARE(reply.type, 3);
    QVERIFY(reply.trailerOk);
    const auto message = LanClient::decodeIot(reply.payload);
    QVERIFY(message.has_value());
    // Every page item, whatever the request listed; the body lists only the
    // asked items with their device states.
    QCOMPARE(message->metrics, (Metrics{{"0x0101", "off"}, {"0x0102", "on"}, {"0x0103", "off"},
                                        {"0x0117", "off"}}));
    QCOMPARE(message->metricTypes, (QList<int>{5, 5, 5, 5}));
    QCOMPARE(message->body, QString(kGetBody));
}

// ---- File download ----

void LanSessionTest::downloadSendsTheDescriptionThenEveryBlock_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("info");
    QTest::addColumn<int>("blockCommand");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("UI file, one byte past two blocks")
        << 0x0105 << 0x0106 << 0x0206 << "ui_utf_8.xml" << 2601 << 3 << "Send XML Count: ";
    QTest::newRow("UI file, two whole blocks")
        << 0x0105 << 0x0106 << 0x0206 << "ui_utf_8.xml" << 2600 << 2 << "Send XML Count: ";
    QTest::newRow("empty UI file")
        << 0x0105 << 0x0106 << 0x0206 << "ui_utf_8.xml" << 0 << 0 << "Send XML Count: ";
    QTest::newRow("image archive")
        << 0x0109 << 0x010A << 0x020A << "images.zip" << 2601 << 3 << "Send Zip Count: ";
    QTest::newRow("image archive of 500 blocks")
        << 0x0109 << 0x010A << 0x020A << "images.zip" << 500 * 1300 << 500 << "Send Zip Count: ";
}

void LanSessionTest::downloadSendsTheDescriptionThenEveryBlock()
{
    QFETCH(int, start);
    QFETCH(int, info);
    QFETCH(int, blockCommand);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, blocks);
    QFETCH(QString, countLine);
    const QByteArray content = LanService::fileBytes(size);
    QVERIFY(writeFile(name, content));
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(startFrame(start)));

    const QList<LanReply> frames = client.readFrames(1 + blocks);
    QCOMPARE(frames.size(), 1 + blocks);
    const QByteArray description = QStringLiteral(R"({"Filename":"%1","Size":%2,"blocksize":%3})")
                                       .arg(name)
                                       .arg(size)
                                       .arg(blocks)
                                       .toUtf8();
    QCOMPARE(frames.at(0).command, info);
    QCOMPARE(frames.at(0).type, 1);
    QCOMPARE(frames.at(0).payload, description);
    QVERIFY(frames.at(0).trailerOk);
    checkBlocks(frames.mid(1), blockCommand, content);
    QVERIFY(client.staysSilent(200));

    // The transfer is logged at its start (the description) and at its end,
    // with the blocks it queued; never block by block.
    QTRY_COMPARE(mLog->linesStartingWith(countLine), QStringList{countLine + QString::number(blocks)});
    QVERIFY2(mLog->lines().size() < 20, qPrintable(mLog->lines().mid(0, 40).join('\n')));
}

void LanSessionTest::missingFileIsAnnouncedWithoutBlocks()
{
    mLan = std::make_unique<LanService>(mDir.path() + "/absent/");
    LanClient client(mLan->port());
    QVERIFY(client.send(startFrame(0x0105)));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->command, 0x0106);
    QCOMPARE(reply->payload, QByteArray(R"({"Filename":"ui_utf_8.xml","Size":0,"blocksize":0})"));
    QVERIFY(mLog->contains("FileServer : file can't read!"));
    QVERIFY(client.staysSilent(200));
    QVERIFY(!mLog->contains("read file data NULL"));
}

void LanSessionTest::blockResultResendsOnlyAFailedBlock_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("blockCommand");
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("resent");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("UI block failed") << 0x0105 << 0x0107 << 0x0206 << 1 << "1" << true
                                     << "send 1 blocknum fail!";
    QTest::newRow("UI block received") << 0x0105 << 0x0107 << 0x0206 << 1 << "0" << false
                                       << "send 1 blocknum succeed!";
    QTest::newRow("UI block, other status") << 0x0105 << 0x0107 << 0x0206 << 1 << "2" << false
                                            << "";
    QTest::newRow("UI block past the end") << 0x0105 << 0x0107 << 0x0206 << 7 << "1" << false
                                           << "read file data NULL";
    QTest::newRow("archive, last block failed") << 0x0109 << 0x010B << 0x020A << 2 << "1" << true
                                                << "send 2 blocknum fail!";
    QTest::newRow("archive, first block failed") << 0x0109 << 0x010B << 0x020A << 0 << "1" << true
                                                 << "send 0 blocknum fail!";
}

void LanSessionTest::blockResultResendsOnlyAFailedBlock()
{
    QFETCH(int, start);
    QFETCH(int, result);
    QFETCH(int, blockCommand);
    QFETCH(int, block);
    QFETCH(QString, status);
    QFETCH(bool, resent);
    QFETCH(QString, logLine);
    const QByteArray content = LanService::fileBytes(2601);
    QVERIFY(writeFile("ui_utf_8.xml", content));
    QVERIFY(writeFile("images.zip", content));
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(startFrame(start)));
    QCOMPARE(client.readFrames(4).size(), 4);

    QVERIFY(client.send(blockResult(result, block, status)));
    if (resent) {
        const auto frame = client.readFrame();
        QVERIFY(frame.has_value());
        checkBlocks({*frame}, blockCommand, content, block);
    }
    // The next request is answered first when nothing was resent.
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    if (!logLine.isEmpty())
        QCOMPARE(mLog->count(logLine), 1);
    QVERIFY(mLog->linesStartingWith("send ").size() <= 1);
}

void LanSessionTest::resendNotOfTheFileInProgressIsRefused_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("resend");
    QTest::addColumn<QString>("refusal");
    const QString otherCommand = QStringLiteral("resend refused: 0x%1 is not the command of %2 in progress");
    const QString notWhole = QStringLiteral("resend refused: \"Blocknum\" is not a whole number");
    QTest::newRow("UI file's command during the archive")
        << 0x0109 << blockResult(0x0107, 1, "1") << otherCommand.arg("0107", "images.zip");
    QTest::newRow("archive's command during the UI file")
        << 0x0105 << blockResult(0x010B, 1, "1") << otherCommand.arg("010b", "ui_utf_8.xml");
    QTest::newRow("block 2.5 of the archive")
        << 0x0109 << LanClient::jsonFrame(0x010B, QJsonObject{{"Blocknum", 2.5}, {"Status", "1"}})
        << notWhole;
    QTest::newRow("block 1.5 of the UI file")
        << 0x0105 << LanClient::jsonFrame(0x0107, QJsonObject{{"Blocknum", 1.5}, {"Status", "1"}})
        << notWhole;
    QTest::newRow("block number as a text")
        << 0x0109 << LanClient::jsonFrame(0x010B, QJsonObject{{"Blocknum", "2"}, {"Status", "1"}})
        << notWhole;
}

// Only a block of the file in progress, under its own command and with a
// whole number, is sent again: anything else gets one log line and no reply.
void LanSessionTest::resendNotOfTheFileInProgressIsRefused()
{
    QFETCH(int, start);
    QFETCH(QByteArray, resend);
    QFETCH(QString, refusal);
    // Five blocks each, so that block 3 exists.
    QVERIFY(writeFile("ui_utf_8.xml", LanService::fileBytes(6000)));
    QVERIFY(writeFile("images.zip", LanService::fileBytes(6000)));
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(startFrame(start)));
    QCOMPARE(client.readFrames(6).size(), 6);

    // The get behind the resend is answered first: nothing was resent.
    QVERIFY(client.send(resend + getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    QVERIFY(client.staysSilent(200));
    QCOMPARE(mLog->linesStartingWith("resend refused: "), QStringList{refusal});
    QVERIFY(!mLog->containsText("blocknum fail!"));
}

void LanSessionTest::completionReleasesTheReaderOnlyWhenItMatches()
{
    const QByteArray content = LanService::fileBytes(2601);
    QVERIFY(writeFile("ui_utf_8.xml", content));
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(startFrame(0x0105)));
    QCOMPARE(client.readFrames(4).size(), 4);

    // A wrong count only logs the two counts; a failure status only logs.
    QVERIFY(client.send(transferDone(0x0108, 5, "0")));
    QVERIFY(client.send(transferDone(0x0108, 3, "1")));
    QVERIFY(client.send(blockResult(0x0107, 2, "1")));
    auto frame = client.readFrame();
    QVERIFY(frame.has_value());
    checkBlocks({*frame}, 0x0206, content, 2);
    QVERIFY(mLog->contains("ParseData->blockSize: 5  mFileServer->blocksize: 3"));
    QCOMPARE(mLog->count("send blocknum fail!"), 1);
    QVERIFY(!mLog->contains("~FileServer running"));

    QVERIFY(client.send(transferDone(0x0108, 3, "0")));
    QTRY_VERIFY(mLog->contains("send blocknum succeed!"));
    // The reader goes right after the completion is logged.
    QTRY_COMPARE(mLog->count("~FileServer running"), 1);

    // No reader any more: a resend finds no block, a second completion
    // counts no blocks, and nothing is sent.
    mLog->clear();
    QVERIFY(client.send(blockResult(0x0107, 1, "1")));
    QVERIFY(client.send(transferDone(0x0108, 3, "0")));
    QVERIFY(client.send(transferDone(0x010C, 3, "0")));
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    frame = client.readFrame();
    QVERIFY(frame.has_value());
    checkGetReply(*frame, 0x0301);
    QCOMPARE(mLog->count("read file data NULL"), 1);
    QCOMPARE(mLog->count("ParseData->blockSize: 3  mFileServer->blocksize: 0"), 2);
    QVERIFY(!mLog->contains("send blocknum succeed!"));
    QVERIFY(!mLog->contains("send 3 succeed!"));
}

void LanSessionTest::completionDuringATransferEndsIt()
{
    // Larger than what the kernel buffers of a loopback connection take.
    const int size = 8 * 1000 * 1000;
    const int blocks = 6154;
    const QByteArray content = LanService::fileBytes(size);
    Counter made;
    std::unique_ptr<LanClient> reading;
    // The client does not read: the panel stops queuing blocks.
    QVERIFY(startStalledDownload(content, &made, &reading));
    LanClient &client = *reading;
    QVERIFY(client.send(transferDone(0x010C, blocks, "0")));
    QTRY_VERIFY(mLog->contains(QStringLiteral("send %1 succeed!").arg(blocks)));
    QTRY_COMPARE(mLog->count("~FileServer running"), 1);
    // The transfer's end is logged once, with the blocks it queued.
    const QStringList ended = mLog->linesStartingWith("Send Zip Count: ");
    QCOMPARE(ended.size(), 1);
    const int queued = ended.first().mid(int(strlen("Send Zip Count: "))).toInt();
    QVERIFY2(queued > 0 && queued < blocks, qPrintable(ended.first()));

    // What was queued arrives whole and in order, and nothing after it.
    const auto description = client.readFrame();
    QVERIFY(description.has_value());
    QCOMPARE(description->command, 0x010A);
    QList<LanReply> received;
    while (auto frame = client.readFrame(1000))
        received << *frame;
    QCOMPARE(received.size(), queued);
    checkBlocks(received, 0x020A, content);
    QCOMPARE(mLog->linesStartingWith("Send Zip Count: "), ended);
}

void LanSessionTest::newStartReplacesTheTransfer_data()
{
    QTest::addColumn<bool>("inOneWrite");
    QTest::newRow("both starts in one write") << true;
    QTest::newRow("second start after some blocks") << false;
}

void LanSessionTest::newStartReplacesTheTransfer()
{
    QFETCH(bool, inOneWrite);
    const int size = 300 * 1000;
    const int blocks = 231;
    const QByteArray content = LanService::fileBytes(size);
    QVERIFY(writeFile("ui_utf_8.xml", content));
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());

    QList<LanReply> first;
    if (inOneWrite) {
        QVERIFY(client.send(startFrame(0x0105) + startFrame(0x0105)));
        first = client.readFrames(1);
    } else {
        QVERIFY(client.send(startFrame(0x0105)));
        first = client.readFrames(4);
        QVERIFY(client.send(startFrame(0x0105)));
    }
    QVERIFY(!first.isEmpty());
    QCOMPARE(first.at(0).command, 0x0106);
    checkBlocks(first.mid(1), 0x0206, content);

    // Blocks of the first transfer sent before the second start go on in
    // order. The second description is a reply and goes out at once; blocks
    // of the first transfer still waiting in the panel are dropped. Then the
    // file starts again at block 0.
    QList<LanReply> frames;
    while (auto frame = client.readFrame(1000))
        frames << *frame;
    int described = -1;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).command == 0x0106) {
            QCOMPARE(described, -1);
            described = i;
        }
    }
    QVERIFY(described >= 0);
    QList<LanReply> old = frames.mid(0, described);
    QList<LanReply> again = frames.mid(described + 1);
    if (!again.isEmpty() && blockIndex(again.first()) != 0)
        old << again.takeFirst();
    checkBlocks(old, 0x0206, content, first.size() - 1);
    QCOMPARE(again.size(), blocks);
    checkBlocks(again, 0x0206, content);
    QCOMPARE(mLog->count("~FileServer running"), 1);
}

// ---- Items ----

void LanSessionTest::getIsAnsweredWithEveryPageItemAndTheAskedStates_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::newRow("0x0301 over JSON") << 0x0301 << 1;
    QTest::newRow("0x0301 over IotPayload") << 0x0301 << 3;
    QTest::newRow("0x0309 over JSON") << 0x0309 << 1;
    QTest::newRow("0x0309 over IotPayload") << 0x0309 << 3;
}

void LanSessionTest::getIsAnsweredWithEveryPageItemAndTheAskedStates()
{
    QFETCH(int, command);
    QFETCH(int, type);
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(getFrame(command, type, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, command);
    QVERIFY(client.staysSilent(100));
}

void LanSessionTest::framesThatAskForNothingAreNotAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("get without ctrl get")
        << LanClient::jsonFrame(0x0301, QJsonObject{{"ctrl", "put"}, {"object", "items"}});
    QTest::newRow("get of other objects")
        << LanClient::jsonFrame(0x0309, QJsonObject{{"ctrl", "get"}, {"object", "lights"}});
    QTest::newRow("0x0101") << LanClient::jsonFrame(0x0101, getRequest({"0x0101"}));
    QTest::newRow("unknown command") << LanClient::jsonFrame(0x0777, getRequest({"0x0101"}));
    QTest::newRow("a reply command") << LanClient::frame(0x0106, 1, "{}");
    QTest::newRow("noise") << QByteArray("\xFA\x01\xFA\xFA\x00garbage", 12);
}

void LanSessionTest::framesThatAskForNothingAreNotAnswered()
{
    QFETCH(QByteArray, request);
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(request));
    // The session goes on: the next request is the first one answered.
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    QVERIFY(client.staysSilent(100));
}

void LanSessionTest::getOverTheIdBoundIsNotAnswered_data()
{
    getIsAnsweredWithEveryPageItemAndTheAskedStates_data();
}

void LanSessionTest::getOverTheIdBoundIsNotAnswered()
{
    QFETCH(int, command);
    QFETCH(int, type);
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QStringList ids;
    for (int i = 0; i <= ComposeAndParseData::kMaxIdList; ++i)
        ids << "0x0101";
    QVERIFY(client.send(getFrame(command, type, ids)));
    // No frame at all for it; the session goes on with the next request.
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    QVERIFY(client.staysSilent(100));
}

void LanSessionTest::putOverIotPayloadSwitchesTheItemOnTheGuiThread()
{
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(LanClient::iotFrame(0x0303, putRequest("0x0103", "on"))));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->command, 0x0303);
    QCOMPARE(reply->type, 3);
    QVERIFY(reply->trailerOk);
    const auto message = LanClient::decodeIot(reply->payload);
    QVERIFY(message.has_value());
    QCOMPARE(message->metrics, (Metrics{{"status", "on"}}));
    QCOMPARE(message->body, QString(R"({"items":[{"itemid":"0x0103","status":"on"}]})"));

    QCOMPARE(mItems->GetItemLocalState(1, "0x0103"), 1);
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x06, 0x01, 0x01));
    // The board never answers, so the light's recheck 2000 ms later reads it
    // off again. The timer of that recheck only runs on a thread with an
    // event loop: the switch was made on the GUI thread, not on the worker's.
    QCOMPARE(mItems->GetItemState("0x0103"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(mItems->GetItemState("0x0103"), 0, 10000);
}

void LanSessionTest::putOverJsonIsAnsweredButSwitchesNothing()
{
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(LanClient::jsonFrame(0x0303, putRequest("0x0101", "on"))));
    auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->command, 0x0303);
    auto message = LanClient::decodeIot(reply->payload);
    QVERIFY(message.has_value());
    QCOMPARE(message->metrics, (Metrics{{"status", "off"}}));
    QCOMPARE(message->body, QString(R"({"items":[{"itemid":"0x0101","status":"on"}]})"));

    // The first relay frame on the line is the one of the put that follows.
    QVERIFY(client.send(LanClient::iotFrame(0x0303, putRequest("0x0103", "on"))));
    QVERIFY(client.readFrame().has_value());
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x06, 0x01, 0x01));
    QCOMPARE(mItems->GetItemLocalState(1, "0x0101"), 0);
}

void LanSessionTest::threeFramesInOneWriteGiveThreeRepliesInOrder()
{
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(getFrame(0x0309, 3, {"0x0101", "0x0102"})
                        + LanClient::jsonFrame(0x0303, putRequest("0x0102", "off"))
                        + getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const QList<LanReply> replies = client.readFrames(3);
    QCOMPARE(commands(replies), (QList<int>{0x0309, 0x0303, 0x0301}));
    checkGetReply(replies.at(0), 0x0309);
    checkGetReply(replies.at(2), 0x0301);
    QVERIFY(client.staysSilent(100));
}

void LanSessionTest::frameWrittenByteByByteGivesOneReply()
{
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.sendByteByByte(getFrame(0x0301, 3, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    QVERIFY(client.staysSilent(200));
}

void LanSessionTest::meetingIsHandedOnUnansweredAndItsCodeNeverLogged()
{
    mLan = std::make_unique<LanService>(folder());
    // The workers emit in their own threads: what they say is brought to
    // this thread by queued calls, not gathered by a spy in theirs.
    QObject here;
    QList<QList<QVariant>> heard;
    for (DataSendRunning *worker : mLan->engine()->sessionWorkers()) {
        connect(worker, &DataSendRunning::onAddMeetingSig, &here,
                [&heard](const QString &theme, const QString &date, const QString &start,
                         const QString &end, const QString &linkMan, const QString &code) {
                    heard << QList<QVariant>{theme, date, start, end, linkMan, code};
                });
    }
    LanClient client(mLan->port());
    const QJsonObject meeting{{"theme", "Budget"},     {"date", "2024-02-10"},
                              {"start_time", "09:00"}, {"end_time", "10:30"},
                              {"link_man", "Lin"},     {"code", "864213"}};
    QVERIFY(client.send(LanClient::jsonFrame(0x0130, meeting)));
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);

    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 10000);
    QCOMPARE(heard.size(), 1);
    const QList<QVariant> emitted = heard.constFirst();
    QCOMPARE(emitted, (QList<QVariant>{"Budget", "2024-02-10", "09:00", "10:30", "Lin", "864213"}));
    QVERIFY(!mLog->containsText("864213"));
}

void LanSessionTest::meetingCodeNeverReachesTheLog_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("code");
    QTest::newRow("object over IotPayload")
        << LanClient::iotFrame(0x0130, QJsonObject{{"theme", "Plan"}, {"code", "514291"}})
        << "514291";
    QTest::newRow("array of objects")
        << LanClient::frame(0x0130, 1, R"([{"theme":"Plan"},{"code":"730118"}])") << "730118";
    QTest::newRow("inside request")
        << LanClient::frame(0x0130, 1, R"({"request":{"code":"402957"}})") << "402957";
    QTest::newRow("a number") << LanClient::frame(0x0130, 1, R"({"code":618204})") << "618204";
    QTest::newRow("not JSON")
        << LanClient::frame(0x0130, 1, R"({"theme":"Plan", "code" : "993017",})") << "993017";
    QTest::newRow("not JSON, cut short")
        << LanClient::frame(0x0130, 1, R"({"code":"88124)") << "88124";
}

void LanSessionTest::meetingCodeNeverReachesTheLog()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, code);
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    QVERIFY(client.send(frame));
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    QVERIFY(client.readFrame().has_value());
    QCOMPARE(mLog->linesStartingWith("parse jsonData : ").size(), 2);
    QVERIFY(mLog->linesStartingWith("parse jsonData : ").first().contains("***"));
    QVERIFY(!mLog->containsText(code));
}

// ---- Sessions ----

void LanSessionTest::clientsOfOneWorkerInterleavingHalfFramesGetTheirOwnReplies()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    LanClient a(mLan->port());
    LanClient b(mLan->port());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 2);
    const QByteArray frameA = getFrame(0x0301, 1, {"0x0101"});
    const QByteArray frameB = getFrame(0x0309, 3, {"0x0102"});
    const int halfA = frameA.size() / 2;
    const int halfB = frameB.size() / 2;
    QVERIFY(a.send(frameA.left(halfA)));
    QTRY_VERIFY(receivedChunks(1));
    QVERIFY(b.send(frameB.left(halfB)));
    QTRY_VERIFY(receivedChunks(2));
    QVERIFY(a.send(frameA.mid(halfA)));
    QTRY_VERIFY(receivedChunks(3));
    QVERIFY(b.send(frameB.mid(halfB)));

    const auto replyA = a.readFrame();
    const auto replyB = b.readFrame();
    QVERIFY(replyA.has_value());
    QVERIFY(replyB.has_value());
    QCOMPARE(replyA->command, 0x0301);
    QCOMPARE(replyB->command, 0x0309);
    QCOMPARE(LanClient::decodeIot(replyA->payload)->body,
             QString(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0101","pageid":"","status":"off"}]})"));
    QCOMPARE(LanClient::decodeIot(replyB->payload)->body,
             QString(R"({"items":[{"groupattr":"","groupid":"","itemid":"0x0102","pageid":"","status":"off"}]})"));
    QVERIFY(a.staysSilent(100));
    QVERIFY(b.staysSilent(100));
}

void LanSessionTest::clientLeavingMidFrameLeavesNothingForTheNext()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    LanClient stays(mLan->port());
    auto leaves = std::make_unique<LanClient>(mLan->port());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 2);
    const QByteArray frame = getFrame(0x0301, 1, {"0x0101"});
    const int half = frame.size() / 2;
    QVERIFY(leaves->send(frame.left(half)));
    QTRY_VERIFY(receivedChunks(1));
    QSignalSpy left(mLan->engine(), &netEngine::evt_ClientDisconnected);
    leaves.reset();
    QTRY_COMPARE(left.count(), 1);

    // The next client's first bytes would complete the frame left behind if
    // the two shared a reader.
    LanClient next(mLan->port());
    QVERIFY(next.send(frame.mid(half) + getFrame(0x0309, 1, {"0x0102"})));
    const auto reply = next.readFrame();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->command, 0x0309);
    QVERIFY(next.staysSilent(200));

    // The client that stayed is still served by the same worker.
    QVERIFY(stays.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto stayed = stays.readFrame();
    QVERIFY(stayed.has_value());
    checkGetReply(*stayed, 0x0301);
}

void LanSessionTest::pushReachesEveryClientBehindItsQueuedFrames()
{
    const QByteArray content = LanService::fileBytes(2601);
    QVERIFY(writeFile("ui_utf_8.xml", content));
    mLan = std::make_unique<LanService>(folder(), 1);
    QSignalSpy adopted(mLan->engine(), &netEngine::evt_NewClientConnected);
    LanClient downloading(mLan->port());
    LanClient idle(mLan->port());
    // The push goes to the clients adopted when it is made.
    QTRY_COMPARE(adopted.count(), 2);
    QVERIFY(downloading.send(startFrame(0x0105)));
    QCOMPARE(downloading.readFrames(4).size(), 4);

    // Five resends, then a put: the worker queues the five blocks, then
    // waits for the GUI thread (this one) to switch the item. The push made
    // meanwhile goes behind the five blocks.
    const QJsonObject put = putRequest("0x0103", "on");
    QByteArray write;
    for (int block : {0, 1, 2, 0, 1})
        write += blockResult(0x0107, block, "1");
    write += LanClient::iotFrame(0x0303, put);
    QVERIFY(downloading.send(write));
    QVERIFY(waitForText(QStringLiteral("parse jsonData : ")
                        + QJsonDocument(put).toJson(QJsonDocument::Compact)));
    mLan->manager()->doReportedData("0x0101", 1);

    const QList<LanReply> frames = downloading.readFrames(7);
    QCOMPARE(commands(frames),
             (QList<int>{0x0303, 0x0206, 0x0206, 0x0206, 0x0206, 0x0206, 0x0302}));
    QList<int> indexes;
    for (const LanReply &block : frames.mid(1, 5))
        indexes << blockIndex(block);
    QCOMPARE(indexes, (QList<int>{0, 1, 2, 0, 1}));

    const auto pushed = idle.readFrame(20000);
    QVERIFY(pushed.has_value());
    for (const LanReply &push : {frames.at(6), *pushed}) {
        QCOMPARE(push.command, 0x0302);
        QCOMPARE(push.type, 3);
        QVERIFY(push.trailerOk);
        const auto message = LanClient::decodeIot(push.payload);
        QVERIFY(message.has_value());
        QCOMPARE(message->metrics, (Metrics{{"status", "on"}}));
        QCOMPARE(message->body, QString(R"({"items":[{"itemid":"0x0101","status":"on"}]})"));
    }
    QCOMPARE(mLog->count("doReportedData = 0x0101, 1"), 1);
    QVERIFY(idle.staysSilent(100));
}

void LanSessionTest::pushWithoutClientsDoesNothing()
{
    mLan = std::make_unique<LanService>(folder());
    mLan->manager()->doReportedData("0x0101", 1);
    QVERIFY(!mLog->containsText("doReportedData"));
    LanClient late(mLan->port());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 1);
    QVERIFY(late.staysSilent(100));
}

void LanSessionTest::idleClientLeavesItsWorkerAsleep()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    LanClient client(mLan->port());
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101"})));
    QVERIFY(client.readFrame().has_value());
    // The worker's thread, by the name Qt gives it, and the times it has
    // gone to sleep so far.
    QString status;
    for (const QFileInfo &task : QDir("/proc/self/task").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task.filePath() + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "DataSendRunning")
            status = task.filePath() + "/status";
    }
    QVERIFY(!status.isEmpty());
    const auto sleeps = [&status]() {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return -1LL;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(24).trimmed().toLongLong();
        }
        return -1LL;
    };
    // The answer reached the client before the worker and the transfer
    // thread were through with it (the bytes written, the client marked
    // active); on a loaded machine that may take a while. A worker that
    // looked every few milliseconds would never settle.
    qint64 before = sleeps();
    QVERIFY(before >= 0);
    QDeadlineTimer settling(scaledWait(10000));
    for (;;) {
        QTest::qWait(300);
        const qint64 now = sleeps();
        if (now == before || settling.hasExpired())
            break;
        before = now;
    }
    QTest::qWait(500);
    const qint64 after = sleeps();
    // Connected and silent, the client gives its worker nothing to do: the
    // worker waits for work instead of looking every few milliseconds.
    QVERIFY2(after - before <= 2, qPrintable(QString::number(after - before)));
    // And work still wakes it at once.
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
}

void LanSessionTest::pagePowerItemPushesReachConnectedClients()
{
    // The first push creates the process-wide service.
    mItems->SetArcPowerItemState(1, "0x0117", 1);
    TcpServerManager *service = TcpServerManager::GetInstance();
    QCOMPARE(TcpServerManager::GetInstance(), service);
    QTRY_VERIFY(service->listeningPort() != 0);
    QVERIFY(!mLog->containsText("doReportedData"));

    LanClient client(service->listeningPort());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 1);
    mItems->SetArcPowerItemState(1, "0x0117", 0);
    mItems->SetArcPowerItemState(1, "0x0117", 1);
    const QList<LanReply> pushes = client.readFrames(3);
    QCOMPARE(commands(pushes), (QList<int>{0x0302, 0x0302, 0x0302}));
    QStringList bodies;
    for (const LanReply &push : pushes)
        bodies << LanClient::decodeIot(push.payload)->body;
    // Switching the page on pushes the item that was on before it, then the
    // power item; switching it off pushes the power item.
    QCOMPARE(bodies, (QStringList{R"({"items":[{"itemid":"0x0102","status":"on"}]})",
                                  R"({"items":[{"itemid":"0x0117","status":"off"}]})",
                                  R"({"items":[{"itemid":"0x0117","status":"on"}]})"}));

    // The service outlives the test: its client leaves before the next test.
    QSignalSpy left(service->engine(), &netEngine::evt_ClientDisconnected);
    client.close();
    QTRY_COMPARE(left.count(), 1);
}

// ---- Faults ----

void LanSessionTest::floodOfRefusedBodiesLogsTenAndACount_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("refusedByTheGuard");
    QTest::newRow("duplicated key")
        << QByteArray(R"({"ctrl":"get","nbject":"its","value":["0x"],"value":["0x"]})") << true;
    QTest::newRow("not JSON") << QByteArray("ctrl=get") << false;
}

void LanSessionTest::floodOfRefusedBodiesLogsTenAndACount()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, refusedByTheGuard);
    mLan = std::make_unique<LanService>(folder());
    LanClient client(mLan->port());
    const int bodies = 300;
    const QByteArray flood = LanClient::frame(0x0301, 1, body).repeated(bodies);
    QElapsedTimer took;
    took.start();
    QVERIFY(client.send(flood + getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = client.readFrame(30000);
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    const qint64 seconds = took.elapsed() / 1000 + 1;

    // Each body written is written whole, its lines together; the others
    // are counted, and the counts add up to every body.
    const QString counted = QStringLiteral(" more refused JSON bodies, not logged one by one");
    int written = 0;
    int inCounts = 0;
    const auto tally = [&] {
        const QStringList lines = mLog->lines();
        written = 0;
        inCounts = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i) == "parse jsonData : " + QString::fromUtf8(body)) {
                ++written;
                const int check = i + (refusedByTheGuard ? 2 : 1);
                if (check >= lines.size() || lines.at(check) != "===> please check the string ")
                    return false;
                if (refusedByTheGuard
                    && lines.at(i + 1) != "json body refused: duplicated key")
                    return false;
            } else if (lines.at(i).endsWith(counted)) {
                inCounts += lines.at(i).chopped(counted.size()).toInt();
            }
        }
        return written + inCounts == bodies;
    };
    QTRY_VERIFY_WITH_TIMEOUT(tally(), 10000);
    QVERIFY2(written <= 10 * seconds, qPrintable(QString::number(written)));
    QVERIFY(written >= 10);
}

void LanSessionTest::resetMidDownloadLeavesOthersServed()
{
    QVERIFY(writeFile("images.zip", LanService::fileBytes(2 * 1000 * 1000)));
    mLan = std::make_unique<LanService>(folder(), 1);
    LanClient other(mLan->port());
    QSignalSpy left(mLan->engine(), &netEngine::evt_ClientDisconnected);
    {
        LanClient downloading(mLan->port());
        QVERIFY(downloading.send(startFrame(0x0109)));
        QCOMPARE(downloading.readFrames(3).size(), 3);
        downloading.resetAbruptly();
    }
    QTRY_COMPARE(left.count(), 1);
    // The session goes, and its reader with it.
    QTRY_COMPARE(mLog->count("~FileServer running"), 1);
    QVERIFY(other.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = other.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
}

void LanSessionTest::clientsResettingMidDownloadLeaveAQuietLog()
{
    QVERIFY(writeFile("images.zip", LanService::fileBytes(4 * 1000 * 1000)));
    mLan = std::make_unique<LanService>(folder(), 2);
    QSignalSpy left(mLan->engine(), &netEngine::evt_ClientDisconnected);
    const int rounds = 30;
    for (int i = 0; i < rounds; ++i) {
        LanClient client(mLan->port());
        QVERIFY(client.send(startFrame(0x0109)));
        QCOMPARE(client.readFrames(3).size(), 3);
        client.resetAbruptly();
    }
    QTRY_COMPARE(left.count(), rounds);
    QTRY_COMPARE(mLog->count("~FileServer running"), rounds);
    // Frames still on their way to a socket that has gone are dropped
    // without a word, and no download is logged block by block.
    QVERIFY(!mLog->containsText("device not open"));
    QVERIFY2(mLog->lines().size() < rounds * 15, qPrintable(QString::number(mLog->lines().size())));
}

void LanSessionTest::downloadInProgressKeepsItsClientPastTheIdleTime()
{
    const int size = 3 * 1000 * 1000;
    const int blocks = 2308;
    const QByteArray content = LanService::fileBytes(size);
    QVERIFY(writeFile("images.zip", content));
    TcpServerManager::Settings settings = LanService::loopback(folder());
    settings.transThreads = 1;
    settings.idleTimeoutMs = scaledWait(500);
    mLan = std::make_unique<LanService>(settings);
    LanClient silent(mLan->port());
    LanClient downloading(mLan->port(), 4096);
    QVERIFY(downloading.send(startFrame(0x0109)));
    // A slow phone: a few frames at a time, with pauses, for three idle
    // times; it completes no frame of its own meanwhile.
    QList<LanReply> received;
    QElapsedTimer reading;
    reading.start();
    while (reading.elapsed() < 3 * settings.idleTimeoutMs) {
        received += downloading.readFrames(20);
        QTest::qWait(settings.idleTimeoutMs / 5);
    }
    QVERIFY(silent.waitClosedByPanel(0));
    QVERIFY(received.size() < 1 + blocks);
    received += downloading.readFrames(1 + blocks - received.size(), 60000);
    QCOMPARE(received.size(), 1 + blocks);
    checkBlocks(received.mid(1), 0x020A, content);
}

void LanSessionTest::clientThatNeverReadsHoldsItsTransferNotTheFile()
{
    // Larger than what the kernel buffers of a loopback connection take.
    const int size = 8 * 1000 * 1000;
    const int blocks = 6154;
    const QByteArray content = LanService::fileBytes(size);
    Counter made;
    std::unique_ptr<LanClient> reading;
    QVERIFY(startStalledDownload(content, &made, &reading));
    LanClient &slow = *reading;
    LanClient other(mLan->port());

    // The panel keeps serving others on the same worker meanwhile.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(other.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
        const auto reply = other.readFrame();
        QVERIFY(reply.has_value());
        checkGetReply(*reply, 0x0301);
    }
    // What the panel holds for the client: every frame it made, less what
    // the kernel holds on either side of the connection.
    const int panelSide = slow.panelSide(mLan->port());
    QVERIFY(panelSide >= 0);
    int kernelOut = 0;
    int kernelIn = 0;
    const qint64 madeSoFar = made->load();
    QCOMPARE(ioctl(panelSide, SIOCOUTQ, &kernelOut), 0);
    QCOMPARE(ioctl(slow.descriptor(), FIONREAD, &kernelIn), 0);
    const QByteArray descriptionText = QStringLiteral(R"({"Filename":"images.zip","Size":%1,"blocksize":%2})").arg(size).arg(blocks).toUtf8();
    const qint64 held = madeSoFar - kernelOut - kernelIn;
    QVERIFY2(held <= 64 * 1024 + 3 * 1313,
             qPrintable(QString("%1 bytes made, %2 bytes held").arg(madeSoFar).arg(held)));
    QVERIFY(madeSoFar < qint64(blocks) * 1313);

    // Once the client reads, the whole file arrives, in order.
    const auto description = slow.readFrame();
    QVERIFY(description.has_value());
    QCOMPARE(description->command, 0x010A);
    QCOMPARE(description->length, quint32(descriptionText.size() + 2));
    const QList<LanReply> received = slow.readFrames(blocks, 60000);
    QCOMPARE(received.size(), blocks);
    checkBlocks(received, 0x020A, content);
}

void LanSessionTest::oversizedLengthClosesTheClient_data()
{
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("nothing after it") << QByteArray(64, 'x');
    // A frame behind it in the same write changes nothing.
    QTest::newRow("a valid frame after it") << getFrame(0x0301, 1, {"0x0101"});
    QTest::newRow("noise and a valid frame after it")
        << QByteArray(5, '\xFA') + getFrame(0x0309, 3, {"0x0102"});
}

void LanSessionTest::oversizedLengthClosesTheClient()
{
    QFETCH(QByteArray, after);
    mLan = std::make_unique<LanService>(folder(), 1);
    LanClient other(mLan->port());
    LanClient client(mLan->port());
    QVERIFY(client.send(QByteArray::fromHex("faaa030101fffffff0") + after));
    QVERIFY(!client.readFrame().has_value());
    QVERIFY(client.waitClosedByPanel());
    QVERIFY(mLog->containsText("..Frame length 4294967280 over 1048576 bytes, closed."));
    QVERIFY(other.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = other.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
}

void LanSessionTest::inputPastTheLargestFrameWaitsInTheKernel()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    const Counter received = countReceivedBytes(mLan->engine()->transObjects().at(0));
    LanClient client(mLan->port());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 1);
    const int panelFd = panelSide(mLan->port(), client);
    QVERIFY(panelFd >= 0);
    // The worker waits in the put for the GUI thread, which this test keeps
    // busy; the bytes that follow wait unparsed.
    const QJsonObject put = putRequest("0x0103", "on");
    QVERIFY(client.send(LanClient::iotFrame(0x0303, put)));
    QVERIFY(waitForText(QStringLiteral("parse jsonData : ")
                        + QJsonDocument(put).toJson(QJsonDocument::Compact)));
    const qint64 before = received->load();
    const QByteArray noise(1200 * 1024, '\x01');
    QVERIFY(client.send(noise));

    // The panel takes the largest frame's worth, header and all; the kernel
    // holds the rest, and the client stays.
    const qint64 largest = ComposeAndParseData::kMaxFrameSize;
    QVERIFY(waitWithoutEvents([&]() { return received->load() - before >= largest; }));
    QThread::msleep(200);
    QCOMPARE(received->load() - before, largest);
    int waiting = 0;
    QCOMPARE(ioctl(panelFd, FIONREAD, &waiting), 0);
    QVERIFY2(waiting > 0, qPrintable(QString::number(waiting)));

    // Once the put is through, the rest is read, the noise dropped, and a
    // get behind it answered on the same connection.
    QVERIFY(client.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const QList<LanReply> replies = client.readFrames(2, 30000);
    QCOMPARE(commands(replies), (QList<int>{0x0303, 0x0301}));
    const auto got = LanClient::decodeIot(replies.at(1).payload);
    QVERIFY(got.has_value());
    QCOMPARE(got->body, QString(kGetBody));
    QCOMPARE(received->load() - before,
             qint64(noise.size()) + getFrame(0x0301, 1, {"0x0101", "0x0102"}).size());
    QCOMPARE(mItems->GetItemLocalState(1, "0x0103"), 1);
    QVERIFY(!mLog->containsText("closed."));
}

void LanSessionTest::clientThatLeavesTooMuchUnsentIsAborted()
{
    TcpServerManager::Settings settings = LanService::loopback(folder());
    settings.transThreads = 1;
    settings.maxUnsentBytes = 64 * 1024;
    // The other client stays silent while the greedy one piles its replies
    // up, which may take longer than the idle time on a slow machine.
    settings.idleTimeoutMs = 10 * 60 * 1000;
    mLan = std::make_unique<LanService>(settings);
    LanClient other(mLan->port());
    LanClient greedy(mLan->port(), 4096);
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 2);
    // The kernel holds few of the greedy client's replies, so the panel
    // holds the rest after a few bursts.
    QVERIFY(narrowPanelSide(mLan->port(), greedy));
    // Requests whose replies are never read.
    const QByteArray request = getFrame(0x0301, 1, {"0x0101", "0x0102"});
    QByteArray burst;
    for (int i = 0; i < 100; ++i)
        burst += request;
    // Each burst is answered before the next is sent, so the requests never
    // pile up unparsed; the replies pile up in the kernel, then in the panel.
    const QString aborted = "..Unsent data over 65536 bytes, aborted.";
    int sent = 0;
    QDeadlineTimer deadline(120000);
    while (!mLog->containsText(aborted) && !deadline.hasExpired()) {
        if (!greedy.send(burst))
            break;
        sent += 100;
        QTRY_VERIFY(mLog->count("netTransThread::Senddata()") >= sent || mLog->containsText(aborted));
    }
    QVERIFY(mLog->containsText(aborted));
    QVERIFY(greedy.waitClosedByPanel(10000));
    QVERIFY(other.send(request));
    QVERIFY(other.readFrame().has_value());
}

void LanSessionTest::largestFrameIsTakenWholeWhileTheWorkerIsBusy()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    const Counter received = countReceivedBytes(mLan->engine()->transObjects().at(0));
    LanClient client(mLan->port());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 1);
    // A get padded to the largest length a frame may give: 1 MiB, that is
    // 1 MiB - 2 payload bytes and the trailer.
    const QByteArray head = R"({"ctrl":"get","object":"items","pad":")";
    const QByteArray tail = R"(","value":["0x0101","0x0102"]})";
    const QByteArray body =
        head + QByteArray(0x100000 - 2 - head.size() - tail.size(), 'p') + tail;
    const QByteArray largest = LanClient::frame(0x0301, 1, body);
    QCOMPARE(largest.size(), 0x100000 + 9);

    // The worker waits in a put for the GUI thread, which this test keeps
    // busy, while the whole frame arrives.
    const QJsonObject put = putRequest("0x0103", "off");
    QVERIFY(client.send(LanClient::iotFrame(0x0303, put)));
    QVERIFY(waitForText(QStringLiteral("parse jsonData : ")
                        + QJsonDocument(put).toJson(QJsonDocument::Compact)));
    const qint64 before = received->load();
    QVERIFY(client.send(largest));
    QVERIFY(waitWithoutEvents([&]() {
        return received->load() - before >= largest.size() || mLog->containsText("Unparsed input over");
    }));
    QVERIFY(!mLog->containsText("Unparsed input over"));

    const QList<LanReply> replies = client.readFrames(2, 30000);
    QCOMPARE(commands(replies), (QList<int>{0x0303, 0x0301}));
    checkGetReply(replies.at(1), 0x0301);
}

void LanSessionTest::resentBlocksKeepToTheLowMark()
{
    const int size = 1000 * 1000;
    const int blocks = 770;
    const QByteArray content = LanService::fileBytes(size);
    Counter made;
    std::unique_ptr<LanClient> reading;
    QVERIFY(startStalledDownload(content, &made, &reading, true));
    LanClient &client = *reading;
    const int panelFd = panelSide(mLan->port(), client);

    // The client takes nothing and asks for its first three blocks again,
    // a thousand times each.
    const int asked = 3000;
    QByteArray requests;
    for (int i = 0; i < asked; ++i)
        requests += blockResult(0x010B, i % 3, "1");
    QVERIFY(client.send(requests));
    // Past ten lines a second the log counts the requests instead.
    const QRegularExpression leftOut("^(\\d+) more resend requests, not logged one by one$");
    const auto logged = [&] {
        int n = mLog->linesStartingWith("send ").size();
        for (const QString &line : mLog->lines()) {
            const QRegularExpressionMatch match = leftOut.match(line);
            n += match.hasMatch() ? match.captured(1).toInt() : 0;
        }
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(logged(), asked, 60000);
    QVERIFY(mLog->linesStartingWith("send ").size() < asked);
    const qint64 madeSoFar = made->load();
    const qint64 held = heldByPanel(madeSoFar, panelFd, client);
    QVERIFY2(held <= 64 * 1024 + 3 * 1313,
             qPrintable(QString("%1 bytes made, %2 bytes held").arg(madeSoFar).arg(held)));

    // Once the client reads, the whole file arrives in order, with a few of
    // the blocks it asked for again in between.
    const auto description = client.readFrame();
    QVERIFY(description.has_value());
    QCOMPARE(description->command, 0x010A);
    QList<LanReply> received;
    while (auto frame = client.readFrame(scaledWait(2000)))
        received << *frame;
    int next = 0;
    int resent = 0;
    for (const LanReply &frame : qAsConst(received)) {
        const int index = blockIndex(frame);
        checkBlocks({frame}, 0x020A, content, index);
        if (index == next)
            ++next;
        else if (index < 3)
            ++resent;
        else
            QFAIL(qPrintable(QString("block %1 where %2 was due").arg(index).arg(next)));
    }
    QCOMPARE(next, blocks);
    QVERIFY2(resent <= 64 * 1024 / 1313 + 3, qPrintable(QString::number(resent)));
}

void LanSessionTest::clientThatDoesNotReadWaitsForItsReplies()
{
    TcpServerManager::Settings settings = LanService::loopback(folder());
    settings.transThreads = 1;
    // Far above what the panel holds for a client that waits, far below
    // what it would make for this one.
    settings.maxUnsentBytes = 1024 * 1024;
    mLan = std::make_unique<LanService>(settings);
    // The client that does not read asks with 0x0309, the other with 0x0301.
    const Counter made = countSentBytes(mLan->engine()->sessionWorkers().at(0), {0x0309});
    QSignalSpy adopted(mLan->engine(), &netEngine::evt_NewClientConnected);
    LanClient other(mLan->port());
    QTRY_COMPARE(adopted.count(), 1);
    LanClient greedy(mLan->port(), 4096);
    QTRY_COMPARE(adopted.count(), 2);
    QVERIFY(narrowPanelSide(mLan->port(), greedy));
    const int panelFd = panelSide(mLan->port(), greedy);

    // Gets whose replies are about twice their size, less than the unparsed
    // input a client may leave in all.
    const QByteArray request = getFrame(0x0309, 1, LanClient::longIds(64, 100));
    const QByteArray probe = getFrame(0x0301, 1, {"0x0101", "0x0102"});
    QVERIFY(other.send(getFrame(0x0301, 1, LanClient::longIds(64, 100))));
    const auto sample = other.readFrame();
    QVERIFY(sample.has_value());
    const qint64 replyBytes = 9 + qint64(sample->length);
    const int count = 130;
    QByteArray flood;
    for (int i = 0; i < count; ++i)
        flood += request;
    QVERIFY(greedy.send(flood));

    // The panel answers until the replies it holds reach its mark, then
    // leaves the client's requests alone: no reply is made for it while the
    // other client, which the worker serves in turn, asks twice.
    const QString aborted = "..Unsent data over 1048576 bytes, aborted.";
    qint64 last = -1;
    int unchanged = 0;
    QDeadlineTimer deadline(scaledWait(60000));
    while (unchanged < 2 && !mLog->containsText(aborted) && !deadline.hasExpired()) {
        const qint64 now = made->load();
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
        QVERIFY(other.send(probe));
        const auto reply = other.readFrame();
        QVERIFY(reply.has_value());
        checkGetReply(*reply, 0x0301);
    }
    QVERIFY(!mLog->containsText(aborted));
    QCOMPARE(unchanged, 2);
    const qint64 held = heldByPanel(last, panelFd, greedy);
    QVERIFY2(held <= 256 * 1024 + 2 * replyBytes,
             qPrintable(QString("%1 bytes made, %2 bytes held").arg(last).arg(held)));
    QVERIFY(last < count * replyBytes);

    // Once the client reads, every reply arrives.
    const QList<LanReply> replies = greedy.readFrames(count, 120000);
    QCOMPARE(replies.size(), count);
    for (const LanReply &each : replies) {
        QCOMPARE(each.command, 0x0309);
        QCOMPARE(9 + qint64(each.length), replyBytes);
    }
    QVERIFY(!mLog->containsText(aborted));
}

void LanSessionTest::manyFramesInOneWriteShareTheWorker()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    const Counter received = countReceivedBytes(mLan->engine()->transObjects().at(0));
    DataSendRunning *worker = mLan->engine()->sessionWorkers().at(0);
    // The clients the worker answers, in order.
    struct Answered
    {
        QMutex lock;
        QList<QObject *> clients;
    };
    const auto answered = std::make_shared<Answered>();
    connect(
        worker, &DataSendRunning::evt_SendData, worker,
        [answered](QObject *client, const QByteArray &) {
            QMutexLocker locker(&answered->lock);
            answered->clients << client;
        },
        Qt::DirectConnection);
    QSignalSpy adopted(mLan->engine(), &netEngine::evt_NewClientConnected);
    LanClient putting(mLan->port());
    QTRY_COMPARE(adopted.count(), 1);
    LanClient many(mLan->port());
    QTRY_COMPARE(adopted.count(), 2);
    LanClient lone(mLan->port());
    QTRY_COMPARE(adopted.count(), 3);
    QObject *manySocket = adopted.at(1).at(0).value<QObject *>();
    QObject *loneSocket = adopted.at(2).at(0).value<QObject *>();

    // The worker waits in a put for the GUI thread, which this test keeps
    // busy, while a write of 1400 frames and a lone frame arrive.
    const QJsonObject put = putRequest("0x0103", "off");
    QVERIFY(putting.send(LanClient::iotFrame(0x0303, put)));
    QVERIFY(waitForText(QStringLiteral("parse jsonData : ")
                        + QJsonDocument(put).toJson(QJsonDocument::Compact)));
    const qint64 before = received->load();
    const int frames = 1400;
    QByteArray write;
    for (int i = 0; i < frames; ++i)
        write += getFrame(0x0301, 1, {"0x0101"});
    const QByteArray frame = getFrame(0x0309, 1, {"0x0101", "0x0102"});
    QVERIFY(many.send(write));
    QVERIFY(lone.send(frame));
    QVERIFY(waitWithoutEvents(
        [&]() { return received->load() - before >= write.size() + frame.size(); }));

    const auto reply = lone.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0309);
    // The worker notes a frame it hands on just after handing it on.
    const auto loneAnswered = [answered, loneSocket]() {
        QMutexLocker locker(&answered->lock);
        return answered->clients.contains(loneSocket);
    };
    QTRY_VERIFY(loneAnswered());
    int manyFirst = 0;
    {
        QMutexLocker locker(&answered->lock);
        const int at = answered->clients.indexOf(loneSocket);
        QVERIFY(at >= 0);
        manyFirst = answered->clients.mid(0, at).count(manySocket);
    }
    // The lone frame waits for a frame or two of the write, not for all.
    QVERIFY2(manyFirst <= 2, qPrintable(QString::number(manyFirst)));
    QCOMPARE(many.readFrames(frames, 60000).size(), frames);
    QCOMPARE(putting.readFrame()->command, 0x0303);
}

void LanSessionTest::framesOfAClientThatLeftAreNotAnswered()
{
    mLan = std::make_unique<LanService>(folder(), 1);
    LanClient other(mLan->port());
    auto leaving = std::make_unique<LanClient>(mLan->port());
    QTRY_COMPARE(mLog->count("doNewClientConnected:done"), 2);
    // A put, which the worker carries out while the GUI thread, kept busy by
    // this test, lets it, then gets in the same write.
    const QJsonObject put = putRequest("0x0103", "off");
    QByteArray write = LanClient::iotFrame(0x0303, put);
    for (int i = 0; i < 300; ++i)
        write += getFrame(0x0301, 1, {"0x0101", "0x0102"});
    QVERIFY(leaving->send(write));
    QVERIFY(waitForText(QStringLiteral("parse jsonData : ")
                        + QJsonDocument(put).toJson(QJsonDocument::Compact)));
    leaving->resetAbruptly();
    QVERIFY(waitForText("doClientDisconnected:done"));
    const int built = mLog->linesStartingWith("strJson = ").size();

    // The put completes; no reply is built for the client that left, and
    // the one that stayed is answered next.
    QVERIFY(other.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = other.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    QCOMPARE(mLog->linesStartingWith("strJson = ").size(), built + 1);
    QCOMPARE(mItems->GetItemLocalState(1, "0x0103"), 0);
}

void LanSessionTest::downloadKeepsItsPlaceAtTheClientBound_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("file still being queued") << 3 * 1000 * 1000;
    QTest::newRow("file queued in full, its blocks on their way") << 40 * 1300;
}

void LanSessionTest::downloadKeepsItsPlaceAtTheClientBound()
{
    QFETCH(int, size);
    const int blocks = (size + 1299) / 1300;
    const QByteArray content = LanService::fileBytes(size);
    QVERIFY(writeFile("images.zip", content));
    TcpServerManager::Settings settings = LanService::loopback(folder());
    settings.transThreads = 1;
    settings.maxClients = 2;
    settings.evictIdleMs = scaledWait(200);
    mLan = std::make_unique<LanService>(settings);
    const Counter made = countDownloadBytes(mLan->engine()->sessionWorkers().at(0));
    QSignalSpy adopted(mLan->engine(), &netEngine::evt_NewClientConnected);
    LanClient downloading(mLan->port(), 4096);
    QTRY_COMPARE(adopted.count(), 1);
    QVERIFY(narrowPanelSide(mLan->port(), downloading));
    QVERIFY(downloading.send(startFrame(0x0109)));
    // It reads nothing: past its start it completes no frame, and once the
    // panel stops queuing its blocks it is idle for longer than the
    // eviction idle time.
    QTRY_VERIFY(made->load() >= qMin(size, 64 * 1024));
    QTest::qWait(scaledWait(400));
    LanClient silent(mLan->port());
    QTRY_COMPARE(adopted.count(), 2);

    // The client that never completed a frame makes room, not the download.
    LanClient newcomer(mLan->port());
    QVERIFY(silent.waitClosedByPanel(scaledWait(10000)));
    QVERIFY(newcomer.send(getFrame(0x0301, 1, {"0x0101", "0x0102"})));
    const auto reply = newcomer.readFrame();
    QVERIFY(reply.has_value());
    checkGetReply(*reply, 0x0301);
    const QList<LanReply> received = downloading.readFrames(1 + blocks, 60000);
    QCOMPARE(received.size(), 1 + blocks);
    checkBlocks(received.mid(1), 0x020A, content);
}

KELVARA_TEST_MAIN(LanSessionTest)
#include "tst_lansession.moc"
