// The panel's MQTT session against a real mosquitto and a peer client that
// sends requests as remote clients do: the subscription to the panel's own
// tree, each request answered by exactly one reply of the codec's bytes on
// the requester's reply topic, requests handled one by one in order, reply
// topics that are no topic names refused, the state text through every end
// of a connection, no new connection until the panel core asks, and the
// requests that floods of long or short messages must leave their answers.

#include "itemtable.h"
#include "logcapture.h"
#include "mosquittobroker.h"
#include "mqttflood.h"
#include "mqttpeer.h"
#include "network/composeandparsedata.h"
#include "network/logthrottle.h"
#include "network/qmqttclientclass.h"
#include "testmain.h"
#include "tests/codec/codecrig.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const char kUser[] = "panelus";
const char kPassword[] = "Xy7#q=p;W!9z,A";
const char kIdentity[] = "A0B1C2D3E4F5";
const int kWaitMs = 20000;
// Long enough that a reply or a reconnection that should not come would have
// come; no result depends on it being exact.
const int kQuietMs = 1500;

// The sanitizer builds run the panel's own code several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kSanitizerSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
const int kSanitizerSlowdown = 5;
#else
const int kSanitizerSlowdown = 1;
#endif
#else
const int kSanitizerSlowdown = 1;
#endif

// A request as a remote client sends it.
QByteArray request(const QString &requestId, const QString &requester,
                   const QString &status = QString())
{
    QList<QPair<QString, QString>> metrics = {{QStringLiteral("request.id"), requestId},
                                              {QStringLiteral("requester.client.id"), requester}};
    if (!status.isEmpty())
        metrics.append({QStringLiteral("status"), status});
    return requestPayload(metrics);
}

// The reply to a switch request: one STRING metric "status", no body.
QByteArray statusReply(const QString &status)
{
    return requestPayload({{QStringLiteral("status"), status}});
}

QString requestTopic(const QString &rest)
{
    return QStringLiteral("$EDC/vorna/%1/panel/").arg(QLatin1String(kIdentity)) + rest;
}

// A flood's page request: the most ids a request may list, each `idLength`
// characters long, answered to a requester that nobody hears.
QByteArray floodPage(int idLength)
{
    return requestPayload({{QStringLiteral("request.id"), QStringLiteral("f")},
                           {QStringLiteral("requester.client.id"), QStringLiteral("flood")}},
                          pageBody(ComposeAndParseData::kMaxIdList, idLength));
}

// The messages that bursts of drops account for, from their log lines and
// the count lines of the drop lines that the log left out.
int droppedMessages(const LogCapture &log)
{
    int dropped = 0;
    for (const QString &line : log.linesStartingWith(QStringLiteral("mqtt messages dropped: ")))
        dropped += line.section(QLatin1Char(' '), 3, 3).chopped(1).toInt();
    const QString leftOut = QStringLiteral(" more %1, not logged one by one")
            .arg(QLatin1String(LogThrottle::kindName(LogThrottle::DroppedMqttMessages)));
    for (const QString &line : log.lines()) {
        if (line.endsWith(leftOut))
            dropped += line.section(QLatin1Char(' '), 0, 0).toInt();
    }
    return dropped;
}
} // namespace

class MqttSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void connectSubscribesToThePanelTree();
    void emptyIdentityGivesAFilterWithAnEmptyLevel();
    void identityThatMakesNoFilterIsLoggedAndTheSessionStaysUp();
    void getRequestIsAnsweredOnceWithTheCodecsBytes();
    void requestsBackToBackAreAnsweredInOrder();
    void replyTopicThatIsNoTopicNameSendsNothing_data();
    void replyTopicThatIsNoTopicNameSendsNothing();
    void stateTextFollowsConnectAndDisconnect();
    void failedConnectionReturnsToDisConnect_data();
    void failedConnectionReturnsToDisConnect();
    void brokerStoppedMidSessionStaysDisconnected();
    void requestTooLargeGetsNoReplyAndOneLine_data();
    void requestTooLargeGetsNoReplyAndOneLine();
    void floodLeavesTheScreenAndANormalGetTheirTurn();
    void getsAmidAFloodOfLongRequestsAreAnswered();
    void appsRequestsAreAnsweredAmidAFloodOfShortOnes();

private:
    bool connectSession(QMqttClientClass &session);
    // Connects the session, a peer in place of the usual one that hears only
    // peer-1's replies, and the flood's own peer.
    bool connectForFlood(QMqttClientClass &session, MqttPeer &flood);
    void useTable(QMqttClientClass &session);

    MosquittoBroker mBroker;
    ItemTable mTable;
    std::unique_ptr<MqttPeer> mPeer;
};

void MqttSessionTest::initTestCase()
{
    QVERIFY2(mBroker.start(QLatin1String(kUser), QLatin1String(kPassword)),
             qPrintable(mBroker.error()));
    mTable.addItem(1, QStringLiteral("0x0102"), 1);
    mTable.addItem(1, QStringLiteral("0x0103"), 0);
    mTable.addItem(2, QStringLiteral("0x0203"), 0);
}

void MqttSessionTest::cleanupTestCase()
{
    mPeer.reset();
    mBroker.shutDown();
}

void MqttSessionTest::init()
{
    if (!mBroker.isRunning())
        QVERIFY2(mBroker.restart(), qPrintable(mBroker.error()));
    mPeer = std::make_unique<MqttPeer>(QStringLiteral("peer-1"));
    QVERIFY(mPeer->connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                             QLatin1String(kPassword)));
    QVERIFY(mPeer->subscribe(QStringLiteral("$EDC/#")));
}

void MqttSessionTest::cleanup()
{
    mPeer.reset();
}

void MqttSessionTest::useTable(QMqttClientClass &session)
{
    session.setIdentitySource([] { return QString::fromLatin1(kIdentity); });
    session.setCodecFactory([this] {
        return std::make_unique<ComposeAndParseData>(mTable.view());
    });
}

bool MqttSessionTest::connectSession(QMqttClientClass &session)
{
    useTable(session);
    const int before = mBroker.logCount(QStringLiteral("/panel/# (QoS 0)"));
    session.doConnectQMqtt(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    return QTest::qWaitFor([&] { return session.connectState() == QLatin1String("connected"); },
                           kWaitMs)
        && mBroker.waitForLog(QStringLiteral("/panel/# (QoS 0)"), kWaitMs, before + 1);
}

bool MqttSessionTest::connectForFlood(QMqttClientClass &session, MqttPeer &flood)
{
    if (!connectSession(session))
        return false;
    mPeer = std::make_unique<MqttPeer>(QStringLiteral("peer-2"));
    return mPeer->connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                            QLatin1String(kPassword))
        && mPeer->subscribe(QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/#"))
        && flood.connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
}

void MqttSessionTest::connectSubscribesToThePanelTree()
{
    LogCapture log;
    QMqttClientClass session;
    QCOMPARE(session.connectState(), QStringLiteral("disConnect"));
    useTable(session);
    session.doConnectQMqtt(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    QCOMPARE(session.connectState(), QStringLiteral("connecting"));
    QVERIFY(QTest::qWaitFor([&] { return session.connectState() == QLatin1String("connected"); },
                            kWaitMs));
    QVERIFY(log.contains(QStringLiteral("===========mqtt connected============")));
    QVERIFY(log.contains(QStringLiteral("subscribe topic:$EDC/vorna/A0B1C2D3E4F5/panel/#")));
    QVERIFY(mBroker.waitForLog(QStringLiteral("as %1 (p2, c1, k60, u'panelus')")
                                   .arg(MosquittoClient::clientId())));
    QVERIFY(mBroker.waitForLog(QStringLiteral("%1 0 $EDC/vorna/A0B1C2D3E4F5/panel/#")
                                   .arg(MosquittoClient::clientId())));
    QVERIFY(!log.containsText(QLatin1String(kPassword)));
}

void MqttSessionTest::emptyIdentityGivesAFilterWithAnEmptyLevel()
{
    QCOMPARE(QMqttClientClass::panelTopicFilter(QString()), QStringLiteral("$EDC/vorna//panel/#"));
    LogCapture log;
    QMqttClientClass session;
    useTable(session);
    session.setIdentitySource([] { return QString(); });
    session.doConnectQMqtt(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    QVERIFY(mBroker.waitForLog(
        QStringLiteral("%1 0 $EDC/vorna//panel/#").arg(MosquittoClient::clientId())));
    QVERIFY(log.contains(QStringLiteral("subscribe topic:$EDC/vorna//panel/#")));
}

void MqttSessionTest::identityThatMakesNoFilterIsLoggedAndTheSessionStaysUp()
{
    LogCapture log;
    QMqttClientClass session;
    useTable(session);
    session.setIdentitySource([] { return QStringLiteral("a0+b1"); });
    session.doConnectQMqtt(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    QVERIFY(log.waitForInEventLoop(
        QStringLiteral("Error: Could not subscribe. Is there a valid connection?"), kWaitMs));
    QVERIFY(log.contains(QStringLiteral("subscribe topic:$EDC/vorna/a0+b1/panel/#")));
    QCOMPARE(session.connectState(), QStringLiteral("connected"));
    QCOMPARE(mBroker.logCount(QStringLiteral("a0+b1")), 0);
}

void MqttSessionTest::getRequestIsAnsweredOnceWithTheCodecsBytes()
{
    QMqttClientClass session;
    QVERIFY(connectSession(session));
    LogCapture log;
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0102")),
                           request(QStringLiteral("r-7"), QStringLiteral("peer-1"))));
    // The peer sees its own request too, then the reply.
    QVERIFY(mPeer->waitForMessages(2));
    QTest::qWait(kQuietMs);
    const QList<MqttPeer::Message> all = mPeer->messages();
    QCOMPARE(all.size(), 2);
    const MqttPeer::Message reply = all.at(1);
    QCOMPARE(reply.topic, QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/r-7"));
    QCOMPARE(reply.payload, statusReply(QStringLiteral("on")));
    QCOMPARE(reply.qos, 0);
    QCOMPARE(reply.retain, false);
    QVERIFY(mBroker.waitForLog(
        QStringLiteral("Received PUBLISH from %1 (d0, q0, r0, m0, '$EDC/vorna/peer-1/panel/REPLY/r-7'")
            .arg(MosquittoClient::clientId())));
    QCOMPARE(log.count(QStringLiteral("mqtt recv=======================")), 1);
    QVERIFY(!log.contains(QStringLiteral("Error: Could not publish message")));
}

void MqttSessionTest::requestsBackToBackAreAnsweredInOrder()
{
    QMqttClientClass session;
    QVERIFY(connectSession(session));
    LogCapture log;
    // The switch must be done before the read behind it is decoded.
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("PUT/switchs/0x0203")),
                           request(QStringLiteral("r-1"), QStringLiteral("peer-1"),
                                   QStringLiteral("on"))));
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0203")),
                           request(QStringLiteral("r-2"), QStringLiteral("peer-1"))));
    // A topic that no request takes: no reply, one logged failure.
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/lights/1")),
                           request(QStringLiteral("r-3"), QStringLiteral("peer-1"))));
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0103")),
                           request(QStringLiteral("r-4"), QStringLiteral("peer-1"))));
    QVERIFY(mPeer->waitForMessages(7));
    QTest::qWait(kQuietMs);

    QList<MqttPeer::Message> replies;
    for (const MqttPeer::Message &m : mPeer->messages()) {
        if (m.topic.contains(QLatin1String("/REPLY/")))
            replies << m;
    }
    QCOMPARE(replies.size(), 3);
    QCOMPARE(replies.at(0).topic, QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/r-1"));
    QCOMPARE(replies.at(0).payload, statusReply(QStringLiteral("on")));
    QCOMPARE(replies.at(1).topic, QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/r-2"));
    QCOMPARE(replies.at(1).payload, statusReply(QStringLiteral("on")));
    QCOMPARE(replies.at(2).topic, QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/r-4"));
    QCOMPARE(replies.at(2).payload, statusReply(QStringLiteral("off")));
    QCOMPARE(log.count(QStringLiteral("mqtt recv=======================")), 4);
    QCOMPARE(log.count(QStringLiteral("Error: Could not publish message")), 1);
    mTable.doChangeItemShow(QStringLiteral("0x0203"), 0);
}

void MqttSessionTest::replyTopicThatIsNoTopicNameSendsNothing_data()
{
    QTest::addColumn<QString>("requester");
    QTest::newRow("single-level wildcard") << QStringLiteral("peer/+");
    QTest::newRow("multi-level wildcard") << QStringLiteral("#");
    QTest::newRow("NUL") << QStringLiteral("pe") + QChar(0) + QStringLiteral("er");
    // A requester too long for a topic makes a request too long to be taken:
    // see requestTooLargeGetsNoReplyAndOneLine.
}

void MqttSessionTest::replyTopicThatIsNoTopicNameSendsNothing()
{
    QFETCH(QString, requester);
    QMqttClientClass session;
    QVERIFY(connectSession(session));
    LogCapture log;
    const QString published = QStringLiteral("Received PUBLISH from ") + MosquittoClient::clientId();
    const int before = mBroker.logCount(published);
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0102")),
                           request(QStringLiteral("r-9"), requester)));
    QVERIFY(log.waitForInEventLoop(QStringLiteral("Error: Could not publish message"), kWaitMs));
    // A good request behind it is answered, and it is the only thing sent.
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0102")),
                           request(QStringLiteral("r-10"), QStringLiteral("peer-1"))));
    QVERIFY(mBroker.waitForLog(published, kWaitMs, before + 1));
    QTest::qWait(kQuietMs);
    QCOMPARE(mBroker.logCount(published), before + 1);
    QVERIFY(mBroker.logLinesWith(published).last().contains(QLatin1String("/REPLY/r-10'")));
    QCOMPARE(session.connectState(), QStringLiteral("connected"));
}

void MqttSessionTest::stateTextFollowsConnectAndDisconnect()
{
    LogCapture log;
    QMqttClientClass session;
    useTable(session);
    // Not connected: nothing to drop, nothing to publish, no log.
    session.doDisConnectQMqtt();
    session.doPublishTopic(QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/x"), "x");
    session.doSubscribeTopic(QStringLiteral("$EDC/#"));
    QCOMPARE(session.connectState(), QStringLiteral("disConnect"));
    QCOMPARE(log.lines().size(), 0);

    session.doConnectQMqtt(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    // Still connecting: the session's own disconnect leaves it alone.
    session.doDisConnectQMqtt();
    QCOMPARE(session.connectState(), QStringLiteral("connecting"));
    QVERIFY(QTest::qWaitFor([&] { return session.connectState() == QLatin1String("connected"); },
                            kWaitMs));

    const QString received = QStringLiteral("Received DISCONNECT from ") + MosquittoClient::clientId();
    const int before = mBroker.logCount(received);
    session.doDisConnectQMqtt();
    QCOMPARE(session.connectState(), QStringLiteral("disConnect"));
    QVERIFY(log.contains(QStringLiteral("mqtt disConnect.............")));
    QVERIFY(mBroker.waitForLog(received, kWaitMs, before + 1));

    // The coordinator's drop works while connecting too.
    session.doConnectQMqtt(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword));
    QCOMPARE(session.connectState(), QStringLiteral("connecting"));
    session.dropConnection();
    QCOMPARE(session.connectState(), QStringLiteral("disConnect"));
    QCOMPARE(session.clientState(), MosquittoClient::State::Disconnected);
    QTest::qWait(kQuietMs);
    QCOMPARE(session.connectState(), QStringLiteral("disConnect"));
}

void MqttSessionTest::failedConnectionReturnsToDisConnect_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << MosquittoBroker::host() << "wrong";
    // A label longer than DNS allows: refused without asking any server.
    QTest::newRow("unresolvable host") << QString(64, QLatin1Char('b')) + QStringLiteral(".invalid")
                                       << kPassword;
}

void MqttSessionTest::failedConnectionReturnsToDisConnect()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    LogCapture log;
    QMqttClientClass session;
    useTable(session);
    const QString attempt = QStringLiteral("New connection from 127.0.0.1");
    const int before = mBroker.logCount(attempt);
    session.doConnectQMqtt(host, mBroker.port(), QLatin1String(kUser), password);
    QCOMPARE(session.connectState(), QStringLiteral("connecting"));
    QVERIFY(QTest::qWaitFor([&] { return session.connectState() == QLatin1String("disConnect"); },
                            kWaitMs));
    QVERIFY(log.contains(QStringLiteral("mqtt disConnect.............")));
    const int attempts = mBroker.logCount(attempt) - before;
    QTest::qWait(kQuietMs);
    QCOMPARE(mBroker.logCount(attempt) - before, attempts);
    QVERIFY(attempts <= 1);
    QCOMPARE(log.count(QStringLiteral("mqtt disConnect.............")), 1);
    QCOMPARE(session.connectState(), QStringLiteral("disConnect"));
}

void MqttSessionTest::brokerStoppedMidSessionStaysDisconnected()
{
    QMqttClientClass session;
    QVERIFY(connectSession(session));
    mPeer.reset();
    LogCapture log;
    mBroker.stop();
    QVERIFY(QTest::qWaitFor([&] { return session.connectState() == QLatin1String("disConnect"); },
                            kWaitMs));
    QVERIFY(log.contains(QStringLiteral("mqtt disConnect.............")));

    QVERIFY2(mBroker.restart(), qPrintable(mBroker.error()));
    const QString attempt = QStringLiteral("New connection from 127.0.0.1");
    const int before = mBroker.logCount(attempt);
    QTest::qWait(kQuietMs);
    QCOMPARE(mBroker.logCount(attempt), before);
    QCOMPARE(log.count(QStringLiteral("mqtt disConnect.............")), 1);

    // The panel core's next bring-up connects again.
    QVERIFY(connectSession(session));
    QCOMPARE(mBroker.logCount(attempt), before + 1);
}

void MqttSessionTest::requestTooLargeGetsNoReplyAndOneLine_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("requester");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("line");
    const QString tooLong = "mqtt messages dropped: 1, 1 of them longer than 65536 bytes";
    QTest::newRow("payload over 64 KiB")
            << "GET/switchs/0x0102" << "peer-1" << QByteArray(MosquittoClient::kMaxPayloadBytes, ' ')
            << false << tooLong;
    QTest::newRow("requester too long for a reply topic")
            << "GET/switchs/0x0102" << QString(65536, QLatin1Char('p')) << QByteArray() << false
            << tooLong;
    QTest::newRow("more ids than any panel has")
            << "GET/page/3" << "peer-1" << pageBody(1025, 6) << true
            << "id list of 1025 ids over 1024, no reply";
}

void MqttSessionTest::requestTooLargeGetsNoReplyAndOneLine()
{
    QFETCH(QString, topic);
    QFETCH(QString, requester);
    QFETCH(QByteArray, body);
    QFETCH(bool, decoded);
    QFETCH(QString, line);
    QMqttClientClass session;
    QVERIFY(connectSession(session));
    LogCapture log;
    QVERIFY(mPeer->publish(requestTopic(topic),
                           requestPayload({{QStringLiteral("request.id"), QStringLiteral("big")},
                                           {QStringLiteral("requester.client.id"), requester}},
                                          body)));
    QVERIFY(log.waitForInEventLoop(line, kWaitMs));
    // The session goes on: the next request is answered.
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0102")),
                           request(QStringLiteral("next"), QStringLiteral("peer-1"))));
    QVERIFY(QTest::qWaitFor(
            [&] {
                for (const MqttPeer::Message &m : mPeer->messages()) {
                    if (m.topic.endsWith(QLatin1String("/REPLY/next")))
                        return true;
                }
                return false;
            },
            kWaitMs));
    for (const MqttPeer::Message &m : mPeer->messages())
        QVERIFY(!m.topic.endsWith(QLatin1String("/REPLY/big")));
    QCOMPARE(log.count(line), 1);
    QCOMPARE(log.count(QStringLiteral("mqtt recv=======================")), decoded ? 2 : 1);
    QVERIFY(!log.contains(QStringLiteral("Error: Could not publish message")));
}

// Page requests that each take the panel a while, far more of them than it
// can answer, all delivered before a normal request: the queue is bounded,
// so no more than its bound of them is handled before the normal request,
// which, like a tap, gets its turn within 2 s; every message is either
// handled or counted in a drop line.
void MqttSessionTest::floodLeavesTheScreenAndANormalGetTheirTurn()
{
    QMqttClientClass session;
    MqttPeer flood(QStringLiteral("flood"));
    QVERIFY(connectForFlood(session, flood));
    LogCapture log;

    const QByteArray message = floodPage(1);
    QVERIFY(message.size() < MosquittoClient::kMaxPayloadBytes);
    const QString delivered = QStringLiteral("Sending PUBLISH to %1 (d0, q0, r0, m0, '%2'")
                                      .arg(MosquittoClient::clientId(),
                                           requestTopic(QStringLiteral("GET/page/3")));
    const int before = mBroker.logCount(delivered);
    const int burst = 2000;
    for (int i = 0; i < burst; ++i)
        QVERIFY(flood.publish(requestTopic(QStringLiteral("GET/page/3")), message));
    QVERIFY(mBroker.waitForLog(delivered, scaledWait(60000), before + burst));
    const QString handled = QStringLiteral("mqtt recv=======================");
    const int handledBefore = log.count(handled);

    // Times by the clock: a wait's own count stands still while the loop is
    // stuck in the backlog. A tap comes through the event loop as a timer
    // does.
    QElapsedTimer clock;
    clock.start();
    qint64 tapMs = -1;
    QTimer::singleShot(1, [&] { tapMs = clock.elapsed(); });
    QVERIFY(mPeer->publish(requestTopic(QStringLiteral("GET/switchs/0x0102")),
                           request(QStringLiteral("after"), QStringLiteral("peer-1"))));
    QVERIFY(QTest::qWaitFor([&] { return !mPeer->messages().isEmpty(); }, kWaitMs));
    const qint64 replyMs = (mPeer->messages().first().arrivalNs - MqttPeer::now()) / 1000000
            + clock.elapsed();
    QCOMPARE(mPeer->messages().first().topic, QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/after"));
    QCOMPARE(mPeer->messages().first().payload, statusReply(QStringLiteral("on")));
    // The get is the last message: nothing is handled after it.
    QVERIFY(log.count(handled) - handledBefore <= MosquittoClient::kMaxWaitingMessages + 1);
    QVERIFY2(replyMs < scaledWait(2000) * kSanitizerSlowdown,
             qPrintable(QString("reply after %1 ms").arg(replyMs)));
    QVERIFY(QTest::qWaitFor([&] { return tapMs >= 0; }, kWaitMs));
    QVERIFY2(tapMs < scaledWait(2000) * kSanitizerSlowdown,
             qPrintable(QString("tap after %1 ms").arg(tapMs)));

    QTRY_COMPARE_WITH_TIMEOUT(log.count(handled) + droppedMessages(log), burst + 1, kWaitMs);
    QVERIFY(droppedMessages(log) > 0);
}

// An app's gets, each with long page requests before and after it, all sent
// while the panel is busy (its event loop does not turn until the broker has
// passed everything on): every get is answered, and every message is either
// handled or counted in a drop line.
void MqttSessionTest::getsAmidAFloodOfLongRequestsAreAnswered()
{
    QMqttClientClass session;
    MqttPeer flood(QStringLiteral("flood"));
    QVERIFY(connectForFlood(session, flood));
    LogCapture log;

    const QByteArray page = floodPage(58);
    // Just under the longest taken; three of them are more than may wait.
    QVERIFY(page.size() < MosquittoClient::kMaxPayloadBytes);
    QVERIFY(3 * page.size() > MosquittoClient::kMaxWaitingBytes);
    const int gets = 10;
    const int pagesAround = 3;
    const QString sent = QStringLiteral("Sending PUBLISH to ") + MosquittoClient::clientId();
    const int before = mBroker.logCount(sent);
    for (int i = 0; i <= gets; ++i) {
        for (int j = 0; j < pagesAround; ++j)
            QVERIFY(flood.publish(requestTopic(QStringLiteral("GET/page/3")), page));
        if (i < gets) {
            QVERIFY(flood.publish(requestTopic(QStringLiteral("GET/switchs/0x0102")),
                                  request(QStringLiteral("amid-%1").arg(i),
                                          QStringLiteral("peer-1"))));
        }
    }
    const int total = gets + (gets + 1) * pagesAround;
    QDeadlineTimer deadline(scaledWait(kWaitMs));
    while (mBroker.logCount(sent) < before + total && !deadline.hasExpired())
        QThread::msleep(20);
    QCOMPARE(mBroker.logCount(sent), before + total);

    const QString handled = QStringLiteral("mqtt recv=======================");
    QTRY_COMPARE_WITH_TIMEOUT(log.count(handled) + droppedMessages(log), total, kWaitMs);
    (void)mPeer->waitForMessages(gets); // whatever came is compared below
    QStringList answered;
    for (const MqttPeer::Message &m : mPeer->messages()) {
        answered << m.topic.section(QLatin1Char('/'), -1);
        QCOMPARE(m.payload, statusReply(QStringLiteral("on")));
    }
    QStringList expected;
    for (int i = 0; i < gets; ++i)
        expected << QStringLiteral("amid-%1").arg(i);
    QCOMPARE(answered, expected);
}

// Page requests of 949 bytes, flat out from one client (as fast as the
// broker reads them), beside an app that asks for an item's state ten times
// a second: far more arrive than the panel can answer, so most of the flood
// is dropped, but never the app's shorter requests: each that reaches the
// panel is answered while the flood goes on. The broker itself drops what
// it can't pass on as fast as it comes (when the panel reads slower than
// the flood is sent, under a sanitizer or an emulator), the app's requests
// among them; its log tells which reached the panel.
void MqttSessionTest::appsRequestsAreAnsweredAmidAFloodOfShortOnes()
{
    QMqttClientClass session;
    QVERIFY(connectSession(session));
    mPeer = std::make_unique<MqttPeer>(QStringLiteral("peer-2"));
    QVERIFY(mPeer->connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                             QLatin1String(kPassword)));
    QVERIFY(mPeer->subscribe(QStringLiteral("$EDC/vorna/peer-1/panel/REPLY/#")));
    LogCapture log;
    const QString appTopic = requestTopic(QStringLiteral("GET/switchs/0x0102"));
    const QString passedOn = QStringLiteral("Sending PUBLISH to %1 (d0, q0, r0, m0, '%2'")
                                     .arg(MosquittoClient::clientId(), appTopic);
    const int passedBefore = mBroker.logCount(passedOn);

    const QByteArray message = pageRequestOfSize(949, QStringLiteral("flood"));
    QCOMPARE(message.size(), 949);
    MqttFlood flood;
    QVERIFY2(flood.start(mBroker.port(), QStringLiteral("flood"), QLatin1String(kUser),
                         QLatin1String(kPassword), requestTopic(QStringLiteral("GET/page/3")),
                         message),
             qPrintable(flood.error()));
    // The flood is on once the panel has more than it can take.
    QVERIFY(QTest::qWaitFor([&] { return droppedMessages(log) > 0; }, scaledWait(kWaitMs)));

    const int asked = 21;
    for (int i = 0; i < asked; ++i) {
        QVERIFY(mPeer->publish(appTopic, request(QStringLiteral("app-%1").arg(i),
                                                 QStringLiteral("peer-1"))));
        QTest::qWait(100);
    }
    // Whatever reached the panel is answered while the flood goes on.
    QElapsedTimer quiet;
    quiet.start();
    int seen = 0;
    while (quiet.elapsed() < scaledWait(3000) && mPeer->messages().size() < asked) {
        QTest::qWait(100);
        if (mPeer->messages().size() > seen) {
            seen = mPeer->messages().size();
            quiet.restart();
        }
    }
    const int droppedDuringTheFlood = droppedMessages(log);
    flood.stop();

    QSet<QString> answered;
    for (const MqttPeer::Message &m : mPeer->messages()) {
        QCOMPARE(m.payload, statusReply(QStringLiteral("on")));
        answered << m.topic.section(QLatin1Char('/'), -1);
    }
    const int reached = mBroker.logCount(passedOn) - passedBefore;
    const QString figures = QStringLiteral("%1 of %2 answered, %3 reached the panel; flood of %4 "
                                           "messages, %5 dropped by the panel")
                                    .arg(answered.size())
                                    .arg(asked)
                                    .arg(reached)
                                    .arg(flood.sent())
                                    .arg(droppedDuringTheFlood);
    qInfo().noquote() << figures;
    QVERIFY2(answered.size() >= reached - 1, qPrintable(figures));
    // Enough of them reached the panel for the flood to have pushed them out.
    QVERIFY2(reached >= 3, qPrintable(figures));
    QVERIFY(droppedDuringTheFlood > asked);
}

KELVARA_TEST_MAIN(MqttSessionTest)
#include "tst_mqttsession.moc"
