// The fight for the LAN service's places: a few hosts hold every place with
// connections kept busy or barely alive, and a new app from another address
// is still served; an app that keeps a quiet connection keeps its place
// while newcomers come and go. Real clients from several loopback addresses,
// IPv4 and IPv6, inside a network namespace of the test's own, where it may
// give loopback the IPv6 networks of one host.

#include "core/changeitemstate.h"
#include "lanclient.h"
#include "lanfixture.h"
#include "logcapture.h"
#include "netnamespace.h"
#include "network/netengine.h"
#include "network/nettransthread.h"
#include "tempworkdir.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// How the hosts that hold the places keep them.
enum class Hold {
    Gets,            // a get now and then, its reply read
    SlowDownloads,   // the image archive, a few KB read at a time
    UnreadDownloads, // the image archive, never read
    UnreadReplies,   // gets whose replies are never read
};

const int kPlaces = netEngine::kDefaultMaxClients;
const int kPerAddress = netEngine::kDefaultMaxClientsPerAddress;
// A receive buffer that a few KB fill, so that the panel's bytes wait.
const int kSmallReceiveBuffer = 4096;
// Gets written at once by a client that never reads: their replies are
// more than its receive buffer holds.
const int kUnreadGets = 200;
const int kArchiveBytes = 3 * 1024 * 1024;
const int kAppRounds = 10;
const char kServer6[] = "2001:db8:f::1";
const char kApp6[] = "2001:db8:9::2";

QByteArray getFrame()
{
    return LanClient::jsonFrame(
        0x0301, QJsonObject{{"ctrl", "get"}, {"object", "items"}, {"value", QJsonArray{"0x0101"}}});
}

bool answersAGet(LanClient &client)
{
    if (!client.send(getFrame()))
        return false;
    const auto reply = client.readFrame(scaledWait(5000));
    return reply.has_value() && reply->command == 0x0301 && reply->trailerOk;
}

// A host's address of the four that hold the places: eight places each.
QHostAddress holderAddress(int i, bool ipv6)
{
    const int host = i / kPerAddress;
    // Two addresses of each IPv6 network, which count as one.
    return ipv6 ? QHostAddress(QString("2001:db8:%1::%2").arg(host + 1).arg(i % 2 == 0 ? "a" : "b"))
                : QHostAddress(QString("127.0.0.%1").arg(host + 2));
}

struct Holder
{
    QHostAddress source;
    std::unique_ptr<LanClient> client;
};

} // namespace

Q_DECLARE_METATYPE(Hold)

class LanPlacesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newAppIsAnsweredWhileFourHostsHoldEveryPlace_data();
    void newAppIsAnsweredWhileFourHostsHoldEveryPlace();
    void appKeepsItsPlaceWhileNewcomersComeAndGo_data();
    void appKeepsItsPlaceWhileNewcomersComeAndGo();

private:
    // The service on a free port of every address of the namespace.
    bool startService(int evictIdleMs = netEngine::kDefaultEvictIdleMs);
    LanClient *connectFrom(const QHostAddress &source, int receiveBuffer = 0);
    // Connects the holder again and starts its way of holding a place.
    void open(Holder &holder, Hold hold);
    // What a holder does between two rounds of the test.
    static void keepUp(Holder &holder, Hold hold);
    // The panel's end of the client's connection is open. A client that
    // reads nothing never learns that the panel closed it: the close waits
    // behind the bytes it has not taken.
    bool panelHolds(const LanClient &client) const;
    // Brings back every holder whose place was taken until the service holds
    // them all, beside the given number of other clients; false when it
    // can't.
    bool holdPlaces(std::vector<Holder> &holders, Hold hold, int others);
    int heldBy(const std::vector<Holder> &holders) const;
    int totalClients() const;

    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
    std::unique_ptr<LanService> mLan;
};

void LanPlacesTest::initTestCase()
{
    QVERIFY2(kelvaraInNetworkNamespace(), "not inside the test's network namespace");
    mLog = std::make_unique<LogCapture>();
    mItems = std::make_unique<ChangeItemState>();
    mItems->InitItemLocalState(1, "0x0101", 1, 8);
    QVERIFY(mDir.writeFile("files/images.zip", LanService::fileBytes(kArchiveBytes)));
    QStringList addresses{kServer6, kApp6};
    for (int i = 0; i < kPlaces; ++i)
        addresses << holderAddress(i, true).toString();
    addresses.removeDuplicates();
    QString error;
    for (const QString &address : qAsConst(addresses))
        QVERIFY2(runIp({"-6", "addr", "add", address + "/64", "dev", "lo", "nodad"}, &error),
                 qPrintable(error));
}

void LanPlacesTest::init()
{
    mLog->clear();
}

void LanPlacesTest::cleanup()
{
    mLan.reset();
}

bool LanPlacesTest::startService(int evictIdleMs)
{
    TcpServerManager::Settings settings = LanService::loopback(mDir.path() + "/files/");
    settings.address = QHostAddress(QHostAddress::Any);
    settings.evictIdleMs = evictIdleMs;
    mLan = std::make_unique<LanService>(settings);
    return mLan->port() != 0;
}

LanClient *LanPlacesTest::connectFrom(const QHostAddress &source, int receiveBuffer)
{
    const QHostAddress server = source.protocol() == QAbstractSocket::IPv6Protocol
                                    ? QHostAddress(kServer6)
                                    : QHostAddress(QHostAddress::LocalHost);
    return new LanClient(server, mLan->port(), source, receiveBuffer);
}

void LanPlacesTest::open(Holder &holder, Hold hold)
{
    holder.client.reset(connectFrom(holder.source, hold == Hold::Gets ? 0 : kSmallReceiveBuffer));
    LanClient &client = *holder.client;
    switch (hold) {
    case Hold::Gets:
        answersAGet(client);
        break;
    case Hold::SlowDownloads:
    case Hold::UnreadDownloads:
        client.send(LanClient::jsonFrame(0x0109, QJsonObject{}));
        break;
    case Hold::UnreadReplies:
        client.send(getFrame().repeated(kUnreadGets));
        break;
    }
}

void LanPlacesTest::keepUp(Holder &holder, Hold hold)
{
    if (holder.client->hungUp())
        return;
    if (hold == Hold::Gets)
        answersAGet(*holder.client);
    else if (hold == Hold::SlowDownloads)
        holder.client->readFrame(scaledWait(100));
}

bool LanPlacesTest::panelHolds(const LanClient &client) const
{
    return client.isConnected() && client.panelSide(mLan->port()) >= 0;
}

int LanPlacesTest::heldBy(const std::vector<Holder> &holders) const
{
    int held = 0;
    for (const Holder &holder : holders) {
        if (holder.client && panelHolds(*holder.client))
            ++held;
    }
    return held;
}

int LanPlacesTest::totalClients() const
{
    int total = 0;
    for (netTransThread *trans : mLan->engine()->transObjects())
        total += trans->CurrentClients();
    return total;
}

bool LanPlacesTest::holdPlaces(std::vector<Holder> &holders, Hold hold, int others)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The panel counts a client out before it closes its connection, and
        // a connection in before it counts it: trust the count once the two
        // agree.
        if (!QTest::qWaitFor([&]() { return heldBy(holders) + others == totalClients(); },
                             scaledWait(5000)))
            continue;
        QSignalSpy adopted(mLan->engine(), &netEngine::evt_NewClientConnected);
        std::vector<Holder *> reopened;
        for (Holder &holder : holders) {
            if (!holder.client || !panelHolds(*holder.client)) {
                open(holder, hold);
                reopened.push_back(&holder);
            }
        }
        if (reopened.empty())
            return totalClients() == int(holders.size()) + others;
        // Each comes back, or is refused and closed at once.
        (void)QTest::qWaitFor(
            [&]() {
                if (adopted.count() == int(reopened.size()))
                    return true;
                for (Holder *holder : reopened) {
                    if (holder->client->hungUp())
                        return true;
                }
                return false;
            },
            scaledWait(5000));
    }
    return false;
}

void LanPlacesTest::newAppIsAnsweredWhileFourHostsHoldEveryPlace_data()
{
    QTest::addColumn<Hold>("hold");
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("gets within the eviction idle time, replies read") << Hold::Gets << false;
    QTest::newRow("downloads read a few KB at a time") << Hold::SlowDownloads << false;
    QTest::newRow("downloads never read") << Hold::UnreadDownloads << false;
    QTest::newRow("replies never read") << Hold::UnreadReplies << false;
    QTest::newRow("gets from one host's four IPv6 networks") << Hold::Gets << true;
}

void LanPlacesTest::newAppIsAnsweredWhileFourHostsHoldEveryPlace()
{
    QFETCH(Hold, hold);
    QFETCH(bool, ipv6);
    QVERIFY(startService());
    std::vector<Holder> holders(kPlaces);
    for (int i = 0; i < kPlaces; ++i)
        holders[i].source = holderAddress(i, ipv6);
    QVERIFY(holdPlaces(holders, hold, 0));

    // A new app asks once on a connection of its own, again and again,
    // while the hosts keep up their hold and take back every place they
    // lose.
    const QHostAddress app(ipv6 ? QString(kApp6) : QString("127.0.0.1"));
    int answered = 0;
    for (int round = 0; round < kAppRounds; ++round) {
        {
            std::unique_ptr<LanClient> client(connectFrom(app));
            QVERIFY(client->isConnected());
            if (answersAGet(*client))
                ++answered;
        }
        for (Holder &holder : holders)
            keepUp(holder, hold);
        QVERIFY2(holdPlaces(holders, hold, 0), qPrintable(QString("round %1").arg(round)));
    }
    QVERIFY2(answered * 10 >= kAppRounds * 9,
             qPrintable(QString("answered %1 times of %2").arg(answered).arg(kAppRounds)));
    // Each time one of the hosts gave a place, and got it back once the app
    // had left.
    QCOMPARE(mLog->linesStartingWith("(")
                 .filter(", its place taken by a new client of " + app.toString() + ", closed.")
                 .size(),
             answered);
}

void LanPlacesTest::appKeepsItsPlaceWhileNewcomersComeAndGo_data()
{
    QTest::addColumn<bool>("polls");
    QTest::newRow("polls every 30 s") << true;
    QTest::newRow("has not completed its first frame yet") << false;
}

void LanPlacesTest::appKeepsItsPlaceWhileNewcomersComeAndGo()
{
    QFETCH(bool, polls);
    // The service's 10 s of eviction idle time, and the app's 30 s between
    // two polls, on a faster clock.
    const int second = scaledWait(10);
    QVERIFY(startService(10 * second));
    // Four hosts hold every other place with downloads they never read,
    // which never count as idle.
    std::vector<Holder> holders(kPlaces - 1);
    for (int i = 0; i < kPlaces - 1; ++i)
        holders[i].source = holderAddress(i, false);
    QVERIFY(holdPlaces(holders, Hold::UnreadDownloads, 0));
    std::unique_ptr<LanClient> app(connectFrom(QHostAddress(QHostAddress::LocalHost)));
    if (polls)
        QVERIFY(answersAGet(*app));
    QTRY_COMPARE(totalClients(), kPlaces);

    const int newcomers = 6;
    for (int round = 0; round < newcomers; ++round) {
        if (polls)
            QTest::qWait(30 * second);
        const QByteArray which = QString("newcomer %1").arg(round).toLatin1();
        {
            const QHostAddress from(QString("127.0.0.%1").arg(10 + round));
            std::unique_ptr<LanClient> newcomer(connectFrom(from));
            QVERIFY2(answersAGet(*newcomer), which);
        }
        QVERIFY2(panelHolds(*app), which);
        if (polls)
            QVERIFY2(answersAGet(*app), which);
        QVERIFY2(holdPlaces(holders, Hold::UnreadDownloads, 1), which);
    }
    QVERIFY(answersAGet(*app));
    // Each newcomer took the place of one of the hosts'.
    const QStringList taken =
        mLog->linesStartingWith("(").filter(", its place taken by a new client of 127.0.0.");
    QCOMPARE(taken.size(), newcomers);
}

// Runs itself again inside a new network namespace with loopback up.
KELVARA_NETNS_TEST_MAIN(QCoreApplication, LanPlacesTest, kLoopbackSetup)

#include "tst_lanplaces.moc"
