// The TCP engine and its transfer threads against plain TCP clients on
// loopback: how connections spread over the pool, the bounds on live
// clients and on one address's clients, how the places are shared between
// addresses and which clients make room, idle clients, listeners that
// can't listen, descriptors nobody adopts, keepalive, closed sockets and
// the rubbish can, and running out of descriptors.

#include "core/changeitemstate.h"
#include "lanclient.h"
#include "logcapture.h"
#include "network/datasendrunning.h"
#include "network/netengine.h"
#include "network/nettransthread.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const char kListener[] = "TcpListen";

bool isOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

} // namespace

class LanEngineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientsArrivingBackToBackSpreadOverThePool();
    void freedTransferObjectTakesTheNextClient();
    void poolSizeOutsideOneTo255CreatesNothing_data();
    void poolSizeOutsideOneTo255CreatesNothing();
    void secondListenerWithTheSameIdOnlyWarns();
    void portAlreadyTakenLeavesThePoolRunning();
    void arrivalFromANonListenerIsNotUsed();
    void arrivalWithoutAPoolIsClosed();
    void newClientAtTheBoundTakesThePlaceOfTheClientIdleLongest();
    void oneAddressHoldsOnlyItsShareOfTheBound();
    void placesAreSharedBetweenAddresses_data();
    void placesAreSharedBetweenAddresses();
    void onlyAQuietClientOfItsOwnAddressMakesRoomWhenNoAddressHoldsMore_data();
    void onlyAQuietClientOfItsOwnAddressMakesRoomWhenNoAddressHoldsMore();
    void clientIdleForTheIdleTimeIsClosed();
    void clientSocketsKeepAlive();
    void descriptorThatCantBeAdoptedLeavesNoClient();
    void closedOrFailedClientIsReportedOnce_data();
    void closedOrFailedClientIsReportedOnce();
    void replyForAClosedClientIsDropped();
    void writtenBytesReachAListenerThatCameLate();
    void rubbishCanDeletesTheOldestClosedSockets();
    void runningOutOfDescriptorsOnlyPausesAccepting();

private:
    // An engine on a free loopback port with a pool of the given size.
    bool start(int poolSize, int maxClients = netEngine::kDefaultMaxClients,
               int idleTimeoutMs = netTransThread::kDefaultIdleTimeoutMs);
    // A get of no item is answered by any worker, with or without items.
    static bool answersAGet(LanClient &client);
    QVector<int> clientsPerTransferObject() const;
    int totalClients() const;

    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    std::unique_ptr<netEngine> mEngine;
    quint16 mPort = 0;
};

void LanEngineTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    // The panel's singletons exist before the LAN service, as at start-up.
    mItems = std::make_unique<ChangeItemState>();
}

void LanEngineTest::init()
{
    mLog->clear();
}

void LanEngineTest::cleanup()
{
    if (mEngine)
        mEngine->stop();
    mEngine.reset();
    mPort = 0;
}

bool LanEngineTest::start(int poolSize, int maxClients, int idleTimeoutMs)
{
    mEngine = std::make_unique<netEngine>(nullptr);
    mEngine->setMaxClients(maxClients);
    mEngine->setIdleTimeoutMs(idleTimeoutMs);
    mEngine->AddListeningAddress(kListener, QHostAddress::LocalHost, 0);
    mEngine->AddClientTransThreads(poolSize, false);
    QDeadlineTimer deadline(5000);
    while (mEngine->listeningPort(kListener) == 0 && !deadline.hasExpired())
        QTest::qWait(5);
    mPort = mEngine->listeningPort(kListener);
    return mPort != 0;
}

bool LanEngineTest::answersAGet(LanClient &client)
{
    const QJsonObject get{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray()}};
    if (!client.send(LanClient::jsonFrame(0x0301, get)))
        return false;
    const auto reply = client.readFrame();
    return reply.has_value() && reply->command == 0x0301 && reply->trailerOk;
}

QVector<int> LanEngineTest::clientsPerTransferObject() const
{
    QVector<int> out;
    for (netTransThread *trans : mEngine->transObjects())
        out << trans->CurrentClients();
    return out;
}

int LanEngineTest::totalClients() const
{
    int total = 0;
    for (int n : clientsPerTransferObject())
        total += n;
    return total;
}

void LanEngineTest::clientsArrivingBackToBackSpreadOverThePool()
{
    QVERIFY(start(5));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    // All five arrive before the GUI thread handles the first.
    std::vector<std::unique_ptr<LanClient>> clients;
    for (int i = 0; i < 5; ++i)
        clients.push_back(std::make_unique<LanClient>(mPort));
    QTRY_COMPARE(adopted.count(), 5);
    QCOMPARE(clientsPerTransferObject(), (QVector<int>{1, 1, 1, 1, 1}));

    clients.push_back(std::make_unique<LanClient>(mPort));
    QTRY_COMPARE(adopted.count(), 6);
    QCOMPARE(clientsPerTransferObject(), (QVector<int>{2, 1, 1, 1, 1}));
}

void LanEngineTest::freedTransferObjectTakesTheNextClient()
{
    QVERIFY(start(5));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    QSignalSpy left(mEngine.get(), &netEngine::evt_ClientDisconnected);
    std::vector<std::unique_ptr<LanClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<LanClient>(mPort));
        QTRY_COMPARE(adopted.count(), i + 1);
    }
    clients[2]->close();
    QTRY_COMPARE(left.count(), 1);
    QCOMPARE(clientsPerTransferObject(), (QVector<int>{1, 1, 0, 1, 1}));

    clients.push_back(std::make_unique<LanClient>(mPort));
    QTRY_COMPARE(adopted.count(), 6);
    QCOMPARE(clientsPerTransferObject(), (QVector<int>{1, 1, 1, 1, 1}));
}

void LanEngineTest::poolSizeOutsideOneTo255CreatesNothing_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("256") << 256;
}

void LanEngineTest::poolSizeOutsideOneTo255CreatesNothing()
{
    QFETCH(int, count);
    QVERIFY(start(2));
    QSignalSpy messages(mEngine.get(), &netEngine::evt_Message);
    mEngine->AddClientTransThreads(count, false);
    QCOMPARE(mEngine->transObjects().size(), 2);
    QCOMPARE(mEngine->sessionWorkers().size(), 2);
    QCOMPARE(messages.count(), 0);
}

void LanEngineTest::secondListenerWithTheSameIdOnlyWarns()
{
    QVERIFY(start(1));
    QSignalSpy messages(mEngine.get(), &netEngine::evt_Message);
    mEngine->AddListeningAddress(kListener, QHostAddress::LocalHost, 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(1).toString(), QString("Warning>This ID has been used."));
    QCOMPARE(mEngine->listeningPort(kListener), mPort);

    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    LanClient client(mPort);
    QTRY_COMPARE(adopted.count(), 1);
}

void LanEngineTest::portAlreadyTakenLeavesThePoolRunning()
{
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));

    mEngine = std::make_unique<netEngine>(nullptr);
    QSignalSpy messages(mEngine.get(), &netEngine::evt_Message);
    mEngine->AddListeningAddress(kListener, QHostAddress::LocalHost, taken.serverPort());
    mEngine->AddClientTransThreads(5, false);
    QTRY_VERIFY(!mEngine->hasListener(kListener));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(1).toString(), QString("Error>Can not start listen!"));
    QVERIFY(!mLog->containsText("Can not start listen!"));

    // The pool stays and idles; pushes find no client and do nothing.
    QCOMPARE(mEngine->transObjects().size(), 5);
    mEngine->doReportedData("0x0101", 1);
    QVERIFY(!mLog->containsText("doReportedData"));
    QCOMPARE(totalClients(), 0);

    // No second attempt: the port stays with its owner.
    QTest::qWait(100);
    QVERIFY(!mEngine->hasListener(kListener));
    QVERIFY(taken.isListening());
}

void LanEngineTest::arrivalFromANonListenerIsNotUsed()
{
    QVERIFY(start(1));
    QSignalSpy messages(mEngine.get(), &netEngine::evt_Message);
    int pipeFds[2];
    QCOMPARE(pipe(pipeFds), 0);
    QVERIFY(QMetaObject::invokeMethod(mEngine.get(), "on_New_Arrived_Client",
                                      Q_ARG(qintptr, qintptr(pipeFds[0]))));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(1).toString(), QString("Warning>Non-snetListenThread type detected."));
    QTest::qWait(50);
    // Not the engine's descriptor: it is neither adopted nor closed.
    QVERIFY(isOpen(pipeFds[0]));
    QCOMPARE(totalClients(), 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

void LanEngineTest::arrivalWithoutAPoolIsClosed()
{
    mEngine = std::make_unique<netEngine>(nullptr);
    mEngine->AddListeningAddress(kListener, QHostAddress::LocalHost, 0);
    QTRY_VERIFY(mEngine->listeningPort(kListener) != 0);
    LanClient client(mEngine->listeningPort(kListener));
    QVERIFY(client.isConnected());
    QTRY_VERIFY(mLog->contains("Need Trans Thread Object for clients."));
    QVERIFY(client.waitClosedByPanel());
}

void LanEngineTest::newClientAtTheBoundTakesThePlaceOfTheClientIdleLongest()
{
    QVERIFY(start(5, 32));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    QSignalSpy left(mEngine.get(), &netEngine::evt_ClientDisconnected);
    // 32 clients that never send a byte, eight from each of four addresses,
    // one after another: the first is idle longest.
    std::vector<std::unique_ptr<LanClient>> silent;
    for (int i = 0; i < 32; ++i) {
        silent.push_back(std::make_unique<LanClient>(mPort, 0, 2 + i / 8));
        QVERIFY(silent.back()->isConnected());
        QTRY_COMPARE(adopted.count(), i + 1);
    }
    QCOMPARE(totalClients(), 32);

    LanClient real(mPort);
    QVERIFY(answersAGet(real));
    QVERIFY(silent.front()->waitClosedByPanel());
    QCOMPARE(left.count(), 1);
    QCOMPARE(totalClients(), 32);
    QCOMPARE(mLog->linesStartingWith("(").filter(", its place taken by a new client of 127.0.0.1, closed.").size(), 1);
    QVERIFY(!mLog->containsText("connection refused"));
    QVERIFY(silent.back()->staysSilent(100));
    QVERIFY(answersAGet(*silent.back()));
}

void LanEngineTest::oneAddressHoldsOnlyItsShareOfTheBound()
{
    QVERIFY(start(5, 32));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    QSignalSpy left(mEngine.get(), &netEngine::evt_ClientDisconnected);
    LanClient elsewhere(mPort, 0, 9);
    QTRY_COMPARE(adopted.count(), 1);
    std::vector<std::unique_ptr<LanClient>> same;
    for (int i = 0; i < netEngine::kDefaultMaxClientsPerAddress; ++i) {
        same.push_back(std::make_unique<LanClient>(mPort));
        QTRY_COMPARE(adopted.count(), i + 2);
    }
    QCOMPARE(left.count(), 0);

    // One more from the same address: its own oldest makes room, not the
    // client of the other address that has been idle longer.
    LanClient oneMore(mPort);
    QVERIFY(answersAGet(oneMore));
    QVERIFY(same.front()->waitClosedByPanel());
    QCOMPARE(left.count(), 1);
    QCOMPARE(totalClients(), 1 + netEngine::kDefaultMaxClientsPerAddress);
    QVERIFY(answersAGet(elsewhere));
}

void LanEngineTest::placesAreSharedBetweenAddresses_data()
{
    // Clients arrive one after another, each letter from an address of its
    // own (A is 127.0.0.2, B 127.0.0.3, ...); an upper-case one asks for
    // item states at once, a lower-case one never completes a frame. Each
    // arrival ends holding its place (+), loses it to a later one (x), or is
    // refused as it arrives (-). Every client that asked did so within the
    // eviction idle time.
    QTest::addColumn<int>("maxClients");
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<QString>("outcomes");
    QTest::newRow("one address alone holds its eight places")
        << 32 << "AAAAAAAAA" << "++++++++-";
    QTest::newRow("newcomers take places from the largest address until both hold as many")
        << 8 << "AAAAAAAABBBBB" << "xxxx++++++++-";
    QTest::newRow("the largest address gives, not the one idle longest")
        << 6 << "BAAAAAC" << "+x+++++";
    QTest::newRow("of addresses of one size, the one whose client is idle longest gives")
        << 6 << "AAABBBCDEFG" << "xx+xx+++++-";
    QTest::newRow("a client that never completed a frame goes first")
        << 4 << "AaABC" << "+x+++";
    QTest::newRow("no address gives its last place")
        << 4 << "ABCDE" << "++++-";
}

void LanEngineTest::placesAreSharedBetweenAddresses()
{
    QFETCH(int, maxClients);
    QFETCH(QString, arrivals);
    QFETCH(QString, outcomes);
    QVERIFY(start(5, maxClients));
    mEngine->setEvictIdleMs(10 * 60 * 1000);
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    std::vector<std::unique_ptr<LanClient>> clients;
    int admitted = 0;
    for (int i = 0; i < arrivals.size(); ++i) {
        const QChar letter = arrivals.at(i);
        const QByteArray arrival = QString("arrival %1").arg(i).toLatin1();
        // Each client is idle longer than the next, to the millisecond.
        QTest::qWait(5);
        const int host = 2 + letter.toUpper().unicode() - 'A';
        clients.push_back(std::make_unique<LanClient>(mPort, 0, host));
        LanClient &client = *clients.back();
        QVERIFY(client.isConnected());
        if (outcomes.at(i) == '-') {
            QVERIFY2(client.waitClosedByPanel(), arrival);
            continue;
        }
        ++admitted;
        QTRY_COMPARE(adopted.count(), admitted);
        if (letter.isUpper())
            QVERIFY2(answersAGet(client), arrival);
    }
    for (int i = 0; i < arrivals.size(); ++i) {
        const QByteArray arrival = QString("arrival %1").arg(i).toLatin1();
        if (outcomes.at(i) == 'x')
            QVERIFY2(clients.at(i)->waitClosedByPanel(), arrival);
        else if (outcomes.at(i) == '+')
            QVERIFY2(answersAGet(*clients.at(i)), arrival);
    }
    const QStringList taken =
        mLog->linesStartingWith("(").filter(", its place taken by a new client of 127.0.0.");
    QCOMPARE(taken.size(), outcomes.count('x'));
    const int refused =
        mLog->count(QString("LAN clients at the limit of %1, connection refused.").arg(maxClients))
        + mLog->count("LAN clients of 127.0.0.2 at the limit of 8, connection refused.");
    QCOMPARE(refused, outcomes.count('-'));
}

void LanEngineTest::onlyAQuietClientOfItsOwnAddressMakesRoomWhenNoAddressHoldsMore_data()
{
    QTest::addColumn<int>("evictIdleMs");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<int>("newcomerHost");
    QTest::addColumn<bool>("kept");
    QTest::newRow("talked within the eviction idle time, newcomer of its address")
        << 60000 << 0 << 1 << true;
    QTest::newRow("quiet for the eviction idle time, newcomer of its address")
        << scaledWait(300) << scaledWait(600) << 1 << false;
    QTest::newRow("quiet for the eviction idle time, newcomer of another address")
        << scaledWait(300) << scaledWait(600) << 5 << true;
}

void LanEngineTest::onlyAQuietClientOfItsOwnAddressMakesRoomWhenNoAddressHoldsMore()
{
    QFETCH(int, evictIdleMs);
    QFETCH(int, quietMs);
    QFETCH(int, newcomerHost);
    QFETCH(bool, kept);
    QVERIFY(start(5, 4));
    mEngine->setEvictIdleMs(evictIdleMs);
    // An app that asked once, then three clients of other addresses that
    // asked after it: every address holds one place, the app is idle
    // longest.
    LanClient app(mPort);
    QVERIFY(answersAGet(app));
    QTest::qWait(quietMs);
    std::vector<std::unique_ptr<LanClient>> talking;
    for (int host = 2; host <= 4; ++host) {
        talking.push_back(std::make_unique<LanClient>(mPort, 0, host));
        QVERIFY(answersAGet(*talking.back()));
    }

    LanClient newcomer(mPort, 0, newcomerHost);
    if (kept) {
        // Nobody may make room: the newcomer is closed as it arrives.
        QVERIFY(newcomer.waitClosedByPanel());
        QTRY_COMPARE(mLog->count("LAN clients at the limit of 4, connection refused."), 1);
        QVERIFY(answersAGet(app));
    } else {
        QVERIFY(answersAGet(newcomer));
        QVERIFY(app.waitClosedByPanel());
    }
    for (const auto &client : talking)
        QVERIFY(answersAGet(*client));
    QCOMPARE(totalClients(), 4);
}

void LanEngineTest::clientIdleForTheIdleTimeIsClosed()
{
    const int idleMs = scaledWait(600);
    QVERIFY(start(1, 32, idleMs));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    LanClient silent(mPort);
    LanClient talking(mPort);
    QTRY_COMPARE(adopted.count(), 2);
    // A frame now and then keeps a client; the silent one goes once its
    // idle time is over.
    bool silentClosed = false;
    for (int round = 0; round < 40 && !silentClosed; ++round) {
        QVERIFY(answersAGet(talking));
        QTest::qWait(idleMs / 6);
        silentClosed = silent.waitClosedByPanel(0);
    }
    QVERIFY(silentClosed);
    QVERIFY(answersAGet(talking));
    QCOMPARE(totalClients(), 1);
    QCOMPARE(mLog->linesStartingWith("(").filter(QString("..Idle for %1 ms, closed.").arg(idleMs)).size(), 1);
}

void LanEngineTest::clientSocketsKeepAlive()
{
    QVERIFY(start(1));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    LanClient client(mPort);
    QTRY_COMPARE(adopted.count(), 1);
    const int fd = client.panelSide(mPort);
    QVERIFY(fd >= 0);
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        getsockopt(fd, level, name, &value, &length);
        return value;
    };
    QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), 60);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), 10);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
}

void LanEngineTest::descriptorThatCantBeAdoptedLeavesNoClient()
{
    QVERIFY(start(1));
    netTransThread *target = mEngine->transObjects().at(0);
    // A number that is no open descriptor: the socket can't take it.
    int stale = 60000;
    while (isOpen(stale))
        ++stale;
    emit mEngine->evt_EstablishConnection(target, qintptr(stale));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    // The transfer thread handles its events in order: once a later client
    // is adopted, the failed adoption is over.
    LanClient client(mPort);
    QTRY_COMPARE(adopted.count(), 1);
    QCOMPARE(clientsPerTransferObject(), QVector<int>{1});
    QCOMPARE(mLog->count("doNewClientConnected:done"), 1);
    QVERIFY(!mLog->containsText(" 0 ("));
}

void LanEngineTest::closedOrFailedClientIsReportedOnce_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("orderly close") << false;
    QTest::newRow("reset") << true;
}

void LanEngineTest::closedOrFailedClientIsReportedOnce()
{
    QFETCH(bool, reset);
    QVERIFY(start(1));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    QSignalSpy left(mEngine.get(), &netEngine::evt_ClientDisconnected);
    LanClient first(mPort);
    QTRY_COMPARE(adopted.count(), 1);
    QObject *socket = adopted.at(0).at(0).value<QObject *>();
    if (reset)
        first.resetAbruptly();
    else
        first.close();
    QTRY_COMPARE(left.count(), 1);
    QCOMPARE(left.at(0).at(0).value<QObject *>(), socket);

    // Everything the first socket reported is handled before the next
    // client's adoption.
    LanClient second(mPort);
    QTRY_COMPARE(adopted.count(), 2);
    QCOMPARE(left.count(), 1);
    QCOMPARE(mEngine->transObjects().at(0)->rubbishCount(), 1);
    QCOMPARE(clientsPerTransferObject(), QVector<int>{1});
}

void LanEngineTest::replyForAClosedClientIsDropped()
{
    QVERIFY(start(1));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    QSignalSpy left(mEngine.get(), &netEngine::evt_ClientDisconnected);
    LanClient first(mPort);
    QTRY_COMPARE(adopted.count(), 1);
    QObject *socket = adopted.at(0).at(0).value<QObject *>();
    first.close();
    QTRY_COMPARE(left.count(), 1);
    mLog->clear();

    netTransThread *trans = mEngine->transObjects().at(0);
    QVERIFY(QMetaObject::invokeMethod(trans, "Senddata", Qt::QueuedConnection,
                                      Q_ARG(QObject *, socket), Q_ARG(QByteArray, "late reply")));
    QVERIFY(QMetaObject::invokeMethod(trans, "Senddata", Qt::QueuedConnection,
                                      Q_ARG(QObject *, nullptr), Q_ARG(QByteArray, "nobody")));
    LanClient second(mPort);
    QTRY_COMPARE(adopted.count(), 2);
    QVERIFY(!mLog->contains("netTransThread::Senddata()"));
}

void LanEngineTest::writtenBytesReachAListenerThatCameLate()
{
    QVERIFY(start(2));
    LanClient before(mPort);
    QVERIFY(answersAGet(before));
    // The notification of every write is relayed once something listens,
    // to the transfer objects made before as well.
    QSignalSpy written(mEngine.get(), &netEngine::evt_Data_transferred);
    LanClient after(mPort);
    QVERIFY(answersAGet(after));
    QTRY_VERIFY(!written.isEmpty());
    qlonglong total = 0;
    for (const QList<QVariant> &call : qAsConst(written))
        total += call.at(1).toLongLong();
    QVERIFY(total > 0);
}

void LanEngineTest::rubbishCanDeletesTheOldestClosedSockets()
{
    const int savedSize = netTransThread::RUBBISH_CAN_SIZE;
    // Below the smallest can: it is taken as 16.
    netTransThread::RUBBISH_CAN_SIZE = 3;
    QVERIFY(start(1));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    QSignalSpy left(mEngine.get(), &netEngine::evt_ClientDisconnected);
    QList<QPointer<QObject>> sockets;
    for (int i = 0; i < 16; ++i) {
        LanClient client(mPort);
        QTRY_COMPARE(adopted.count(), i + 1);
        sockets << adopted.at(i).at(0).value<QObject *>();
        client.close();
        QTRY_COMPARE(left.count(), i + 1);
        QCOMPARE(mLog->count("Delete old objects from rubbish can."), i == 15 ? 1 : 0);
    }
    netTransThread::RUBBISH_CAN_SIZE = savedSize;
    QCOMPARE(mEngine->transObjects().at(0)->rubbishCount(), 15);
    // The oldest closed socket is deleted by the transfer thread, the others
    // wait in the can.
    QTRY_VERIFY(sockets.at(0).isNull());
    QVERIFY(!sockets.at(1).isNull());
    QVERIFY(!sockets.at(15).isNull());
    QCOMPARE(totalClients(), 0);
}

void LanEngineTest::runningOutOfDescriptorsOnlyPausesAccepting()
{
    QVERIFY(start(1));
    QSignalSpy adopted(mEngine.get(), &netEngine::evt_NewClientConnected);
    // A thread that starts makes its event dispatcher's wake-up descriptors
    // and aborts when there are none: let every thread of the service be up
    // before the descriptors run out.
    for (netTransThread *trans : mEngine->transObjects())
        QTRY_VERIFY(trans->thread()->eventDispatcher() != nullptr);
    for (DataSendRunning *worker : mEngine->sessionWorkers())
        QTRY_VERIFY(worker->eventDispatcher() != nullptr);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd) {
        if (isOpen(fd))
            highest = fd;
    }
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(highest + 16);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    for (;;) {
        const int fd = dup(0);
        if (fd < 0)
            break;
        fillers.push_back(fd);
    }
    QVERIFY(!fillers.empty());
    // One descriptor for the client; none left for the panel's accept.
    ::close(fillers.back());
    fillers.pop_back();
    auto client = std::make_unique<LanClient>(mPort);
    const bool connected = client->isConnected();
    const bool paused = QTest::qWaitFor(
        [this]() { return mLog->containsText("TcpServer accept failed: "); }, 10000);

    for (int fd : fillers)
        ::close(fd);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(connected);
    QVERIFY(paused);
    QVERIFY(mLog->containsText("; accepting again in 1000 ms."));

    // Once descriptors are free again the waiting client is adopted, and
    // later ones too.
    QTRY_COMPARE_WITH_TIMEOUT(adopted.count(), 1, 10000);
    LanClient later(mPort);
    QTRY_COMPARE(adopted.count(), 2);
}

KELVARA_TEST_MAIN(LanEngineTest)
#include "tst_lanengine.moc"
