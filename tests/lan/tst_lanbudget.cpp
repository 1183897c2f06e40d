// What the LAN service as a whole holds for its clients, end to end: real
// clients from several loopback addresses ask for long id lists, ask for them
// again and again with a few bytes, and read their replies or never do. The
// service holds its budget in all, stops reading the client that holds the
// most, answers the others meanwhile, keeps a client's pipelined requests
// waiting in the kernel instead of closing it, answers an unchanged list with
// the same bytes, and runs its threads below the GUI thread.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "devices/shareprovider.h"
#include "lanclient.h"
#include "lanfixture.h"
#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "network/netengine.h"
#include "network/nettransthread.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const int kLight = 8;
const int kPowerItem = 17;

QJsonObject getRequest(const QStringList &ids)
{
    return QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray::fromStringList(ids)}};
}

// 42 bytes that ask for the list the session keeps.
QByteArray keptListGet(int command)
{
    return LanClient::frame(command, 1, R"({"ctrl":"get","object":"items"})");
}

QByteArray whole(const LanReply &reply)
{
    return LanClient::frame(reply.command, reply.type, reply.payload);
}

// The nice value of the calling thread.
int threadNice()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

// The nice values of this process's threads of that name.
QList<int> niceOfThreadsNamed(const QByteArray &name)
{
    QList<int> nice;
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm("/proc/self/task/" + task + "/comm");
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name
            || !stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the command's closing parenthesis: the nice value is
        // the 17th of them.
        const QByteArray fields = stat.readAll();
        nice << fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(16).toInt();
    }
    return nice;
}

} // namespace

class LanBudgetTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientsOverTheBudgetAreNoLongerReadWhileOthersAreServed();
    void heldBackClientThatLeavesIsClosed();
    void largestFramesOfManyClientsAllComplete();
    void pipelinedGetsBehindALongReplyAreAllAnswered();
    void unchangedKeptListIsAnsweredWithTheSameBytes();
    void serviceThreadsRunBelowTheGuiThread();

private:
    // A get from a client of its own, answered.
    bool probeAnswered();
    // Clients of four addresses that never read, each with a list of 1,024
    // long ids asked for again and again with 42-byte gets, far more than
    // the budget in all; each sends what the kernel takes.
    void startAttackers(int count, std::vector<std::unique_ptr<LanClient>> *clients,
                        std::vector<qint64> *sent);
    // Sends each attacker more of its requests; what the panel has read of
    // them in all.
    qint64 pushAttackers(const std::vector<std::unique_ptr<LanClient>> &clients,
                         std::vector<qint64> *sent);

    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    std::unique_ptr<LanService> mLan;
};

void LanBudgetTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);
    mItems = std::make_unique<ChangeItemState>();
    mItems->InitDeviceClass("hall", 1, "hall", 1, "0x0101", "", kLight, "relay:0x05;index:0x01");
    mItems->InitDeviceClass("desk", 2, "study", 1, "0x0102", "", kLight, "relay:0x05;index:0x02");
    mItems->CreateDevicesClass();
    QVERIFY(startBusOn(mPeer));
}

void LanBudgetTest::init()
{
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    clearRelayTable();
    mItems->InitItemLocalState(1, "0x0101", 0, kLight);
    mItems->InitItemLocalState(1, "0x0102", 0, kLight);
    mItems->InitItemLocalState(1, "0x0117", 0, kPowerItem);
    mPeer.clear();
    mLan = std::make_unique<LanService>(LanService::loopback(mDir.path() + "/"));
    QVERIFY(mLan->port() != 0);
    mLog->clear();
}

void LanBudgetTest::cleanup()
{
    mLan.reset();
}

bool LanBudgetTest::probeAnswered()
{
    LanClient probe(mLan->port());
    if (!probe.send(LanClient::jsonFrame(0x0301, getRequest({"0x0101"}))))
        return false;
    const auto reply = probe.readFrame(scaledWait(5000));
    return reply.has_value() && reply->command == 0x0301;
}

void LanBudgetTest::startAttackers(int count, std::vector<std::unique_ptr<LanClient>> *clients,
                                   std::vector<qint64> *sent)
{
    for (int i = 0; i < count; ++i) {
        clients->push_back(std::make_unique<LanClient>(mLan->port(), 4096, 2 + i % 4));
        QVERIFY(clients->back()->isConnected());
        sent->push_back(0);
    }
}

qint64 LanBudgetTest::pushAttackers(const std::vector<std::unique_ptr<LanClient>> &clients,
                                    std::vector<qint64> *sent)
{
    // Each alone stays within its own bounds: a list, then more than the
    // largest frame's worth of gets of it.
    static const QByteArray asked =
        LanClient::jsonFrame(0x0301, getRequest(LanClient::longIds(1024, 100)))
        + keptListGet(0x0301).repeated(1200 * 1024 / 42);
    qint64 read = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const qint64 n = clients[i]->sendWhatFits(asked, sent->at(i));
        if (n > 0)
            (*sent)[i] += n;
        // What the panel has read: what the client wrote, less what the
        // kernel still holds on either side.
        const int panelFd = clients[i]->panelSide(mLan->port());
        int waiting = 0;
        if (panelFd >= 0)
            ioctl(panelFd, FIONREAD, &waiting);
        read += sent->at(i) - waiting - clients[i]->unsentBytes();
    }
    return read;
}

void LanBudgetTest::clientsOverTheBudgetAreNoLongerReadWhileOthersAreServed()
{
    const int attackers = 12;
    std::vector<std::unique_ptr<LanClient>> clients;
    std::vector<qint64> sent;
    startAttackers(attackers, &clients, &sent);

    // The others are served meanwhile, and once the panel reads no more of
    // the attackers, it stays so.
    QDeadlineTimer deadline(scaledWait(60000));
    qint64 last = -1;
    int unchanged = 0;
    while (unchanged < 3 && !deadline.hasExpired()) {
        const qint64 now = pushAttackers(clients, &sent);
        QVERIFY(probeAnswered());
        QTest::qWait(100);
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    QCOMPARE(unchanged, 3);
    qint64 sentInAll = 0;
    for (int i = 0; i < attackers; ++i) {
        sentInAll += sent[i];
        // Held back, never closed.
        QVERIFY2(clients[i]->panelSide(mLan->port()) >= 0,
                 qPrintable(QString("attacker %1 closed").arg(i)));
    }
    // The budget, and for each client its list, which the panel has parsed,
    // and what its socket reads ahead of the budget.
    const qint64 budget = LanBudget::Limits().totalBytes;
    QVERIFY2(last <= budget + attackers * 256 * 1024,
             qPrintable(QString("%1 of %2 bytes read").arg(last).arg(sentInAll)));
    QVERIFY(!mLog->containsText("closed."));
    QVERIFY(probeAnswered());
}

void LanBudgetTest::heldBackClientThatLeavesIsClosed()
{
    // Twelve clients of four addresses each send a frame of the largest
    // length but its last bytes, and nothing more: far over the budget in
    // all, and nothing the panel sends them that could notice them leave.
    const QByteArray unfinished = LanClient::frame(0x0301, 1, QByteArray(0x100000 - 2, 'p')).chopped(10);
    std::vector<std::unique_ptr<LanClient>> clients;
    std::vector<qint64> sent;
    for (int i = 0; i < 12; ++i) {
        clients.push_back(std::make_unique<LanClient>(mLan->port(), 0, 2 + i % 4));
        sent.push_back(0);
    }
    QDeadlineTimer deadline(scaledWait(60000));
    int unsent = -1;
    while (unsent != 0 && !deadline.hasExpired()) {
        unsent = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            const qint64 n = clients[i]->sendWhatFits(unfinished, sent[i]);
            QVERIFY(n >= 0);
            sent[i] += n;
            unsent += sent[i] < unfinished.size() ? 1 : 0;
        }
        QTest::qWait(20);
    }
    QCOMPARE(unsent, 0);
    QVERIFY(probeAnswered());
    // Every one of them leaves: the panel, which reads some of them no more,
    // still sees each go and frees its place, long before the idle time.
    const auto connected = [this]() {
        int count = 0;
        for (netTransThread *trans : mLan->engine()->transObjects())
            count += trans->CurrentClients();
        return count;
    };
    QTRY_COMPARE(connected(), int(clients.size()));
    for (auto &client : clients)
        client->resetAbruptly();
    QTRY_COMPARE_WITH_TIMEOUT(connected(), 0, scaledWait(10000));
    QVERIFY(probeAnswered());
}

void LanBudgetTest::largestFramesOfManyClientsAllComplete()
{
    // Eight clients of four addresses each send two frames of the largest
    // length at once, each a get padded to it: far over the budget in all,
    // and each frame half-read holds its bytes until it completes.
    const QByteArray head = R"({"ctrl":"get","object":"items","pad":")";
    const QByteArray tail = R"(","value":["0x0101"]})";
    const QByteArray body = head + QByteArray(0x100000 - 2 - head.size() - tail.size(), 'p') + tail;
    const QByteArray frames = LanClient::frame(0x0301, 1, body).repeated(2);
    std::vector<std::unique_ptr<LanClient>> clients;
    std::vector<qint64> sent;
    std::vector<int> answered;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<LanClient>(mLan->port(), 0, 2 + i % 4));
        sent.push_back(0);
        answered.push_back(0);
    }
    QDeadlineTimer deadline(scaledWait(120000));
    int done = 0;
    while (done < int(clients.size()) && !deadline.hasExpired()) {
        done = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            const qint64 n = clients[i]->sendWhatFits(frames, sent[i]);
            QVERIFY(n >= 0);
            sent[i] += n;
            if (const auto reply = clients[i]->readFrame(5)) {
                QCOMPARE(reply->command, 0x0301);
                ++answered[i];
            }
            done += answered[i] == 2 ? 1 : 0;
        }
    }
    for (size_t i = 0; i < clients.size(); ++i)
        QVERIFY2(answered[i] == 2, qPrintable(QString("client %1: %2 of 2").arg(i).arg(answered[i])));
    QVERIFY(!mLog->containsText("closed."));
}

void LanBudgetTest::pipelinedGetsBehindALongReplyAreAllAnswered()
{
    LanClient client(mLan->port());
    // A long list's get, then gets of one id, padded, more than the largest
    // frame in all, in one stream; the client reads as it goes.
    const QByteArray longGet = LanClient::jsonFrame(0x0301, getRequest(LanClient::longIds(1024, 100)));
    QJsonObject padded = getRequest({"0x0101"});
    padded.insert("pad", QString(440, 'p'));
    const QByteArray shortGet = LanClient::jsonFrame(0x0309, padded);
    const int count = int(ComposeAndParseData::kMaxFrameSize / shortGet.size()) + 200;
    const QByteArray stream = longGet + shortGet.repeated(count);

    QList<LanReply> replies;
    qint64 sent = 0;
    QDeadlineTimer deadline(scaledWait(120000));
    while (replies.size() < 1 + count && !deadline.hasExpired()) {
        if (sent < stream.size()) {
            const qint64 n = client.sendWhatFits(stream, sent);
            QVERIFY(n >= 0);
            sent += n;
        }
        const auto reply = client.readFrame(sent < stream.size() ? 20 : scaledWait(10000));
        if (reply)
            replies << *reply;
        else if (sent >= stream.size())
            break;
    }
    QCOMPARE(sent, qint64(stream.size()));
    QCOMPARE(replies.size(), 1 + count);
    QCOMPARE(replies.first().command, 0x0301);
    const auto list = LanClient::decodeIot(replies.first().payload);
    QVERIFY(list.has_value());
    QCOMPARE(LanClient::json(list->body.toUtf8()).value("items").toArray().size(), 1024);
    const QByteArray shortReply = whole(replies.at(1));
    for (int i = 1; i < replies.size(); ++i) {
        QCOMPARE(replies.at(i).command, 0x0309);
        QCOMPARE(whole(replies.at(i)), shortReply);
    }
    QVERIFY(!mLog->containsText("closed."));
}

void LanBudgetTest::unchangedKeptListIsAnsweredWithTheSameBytes()
{
    const QStringList ids = QStringList{"0x0101", "0x0102"} + LanClient::longIds(200, 60);
    const auto fresh = [&]() {
        // What a session that builds it anew answers.
        LanClient other(mLan->port());
        other.send(LanClient::jsonFrame(0x0301, getRequest(ids)));
        const auto reply = other.readFrame();
        return reply ? whole(*reply) : QByteArray();
    };
    LanClient client(mLan->port());
    QVERIFY(client.send(LanClient::jsonFrame(0x0301, getRequest(ids))));
    const auto first = client.readFrame();
    QVERIFY(first.has_value());
    QVERIFY(first->trailerOk);
    QCOMPARE(whole(*first), fresh());

    // The kept list asked again, with either command.
    QVERIFY(client.send(keptListGet(0x0301) + keptListGet(0x0309) + keptListGet(0x0301)));
    const QList<LanReply> again = client.readFrames(3);
    QCOMPARE(again.size(), 3);
    QCOMPARE(whole(again.at(0)), whole(*first));
    QCOMPARE(again.at(1).command, 0x0309);
    QCOMPARE(again.at(1).payload, first->payload);
    QCOMPARE(whole(again.at(2)), whole(*first));

    // A page item changes: the metrics of every page item follow.
    mItems->InitItemLocalState(1, "0x0117", 1, kPowerItem);
    QVERIFY(client.send(keptListGet(0x0301)));
    const auto paged = client.readFrame();
    QVERIFY(paged.has_value());
    QVERIFY(whole(*paged) != whole(*first));
    QCOMPARE(whole(*paged), fresh());

    // An item of the list is switched: its state follows.
    QVERIFY(client.send(LanClient::iotFrame(0x0303, QJsonObject{{"ctrl", "put"}, {"object", "0x0102"},
                                                                {"status", "on"}})));
    const auto put = client.readFrame();
    QVERIFY(put.has_value());
    QCOMPARE(put->command, 0x0303);
    QVERIFY(client.send(keptListGet(0x0301)));
    const auto switched = client.readFrame();
    QVERIFY(switched.has_value());
    const auto message = LanClient::decodeIot(switched->payload);
    QVERIFY(message.has_value());
    const QJsonArray items = LanClient::json(message->body.toUtf8()).value("items").toArray();
    QCOMPARE(items.size(), ids.size());
    QCOMPARE(items.at(1).toObject().value("status").toString(), QString("on"));
    QCOMPARE(whole(*switched), fresh());
}

void LanBudgetTest::serviceThreadsRunBelowTheGuiThread()
{
    const int gui = threadNice();
    // The transfer threads, asked in their own threads.
    for (netTransThread *trans : mLan->engine()->transObjects()) {
        int nice = gui;
        QMetaObject::invokeMethod(
            trans, [&nice]() { nice = threadNice(); }, Qt::BlockingQueuedConnection);
        QVERIFY2(nice > gui, qPrintable(QString("transfer thread at %1, GUI at %2").arg(nice).arg(gui)));
    }
    // The session workers lower themselves as their loops start.
    const int workers = mLan->engine()->sessionWorkers().size();
    QTRY_COMPARE(niceOfThreadsNamed("DataSendRunning").size(), workers);
    const auto allBelow = [gui]() {
        const QList<int> nice = niceOfThreadsNamed("DataSendRunning");
        return std::all_of(nice.cbegin(), nice.cend(), [gui](int n) { return n > gui; });
    };
    QTRY_VERIFY(allBelow());
    // A client is answered as before.
    QVERIFY(probeAnswered());
}

KELVARA_TEST_MAIN(LanBudgetTest)
#include "tst_lanbudget.moc"
