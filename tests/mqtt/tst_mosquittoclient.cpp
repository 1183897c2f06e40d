// The libmosquitto client against a real mosquitto with a password file and
// anonymous access off, and a peer client: the CONNECT the broker sees,
// messages both ways with their exact bytes and order, topics refused before
// they reach the wire, and every way a connection ends (refused login, no
// broker, a host name that can't resolve, the broker going away, disconnect)
// ending in `disconnected` with no new attempt of its own; what waits while
// the owner's thread is busy.

#include "logcapture.h"
#include "mosquittobroker.h"
#include "mqttpeer.h"
#include "network/mosquittoclient.h"
#include "testmain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

const char kUser[] = "panelus";
const char kPassword[] = "Xy7#q=p;W!9z,A";
const int kWaitMs = 20000;
// Long enough that a client retrying by itself would have shown up in the
// broker's log; no result depends on it being exact.
const int kQuietMs = 1500;

QString connectedLine(const QString &clientId)
{
    return QStringLiteral("as %1 (p2, c1, k60, u'%2')").arg(clientId, QLatin1String(kUser));
}

} // namespace

class MosquittoClientTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void connectUsesTheClientDefaults();
    void clientIdIsThirtyTwoHexDigitsForTheWholeProcess();
    void messagesArriveWithTheirBytesInOrder();
    void longestPayloadIsTakenWholeOneMoreIsDropped();
    void whatWaitsWhileTheOwnerIsBusy_data();
    void whatWaitsWhileTheOwnerIsBusy();
    void publishIsQosZeroNotRetained();
    void topicThatIsNoTopicNameIsNotPublished_data();
    void topicThatIsNoTopicNameIsNotPublished();
    void nothingIsSentWhileDisconnected();
    void connectWhileConnectingStartsNothing();
    void disconnectSendsDisconnectAndEndsAtOnce();
    void failedConnectionEndsDisconnectedWithoutRetry_data();
    void failedConnectionEndsDisconnectedWithoutRetry();
    void brokerGoneEndsTheSessionForGood();

private:
    bool connectClient(MosquittoClient &client);
    // Connects the client, subscribes it to the filter, and connects the
    // peer that will publish to it.
    bool subscribeWithPeer(MosquittoClient &client, const QString &filter, MqttPeer &peer,
                           int qos = 0);
    // Waits for the broker's log without turning this thread's event loop,
    // so that what the client receives meanwhile waits as it does behind a
    // busy owner's thread.
    bool waitForLogWithoutEvents(const QString &text, int times);

    MosquittoBroker mBroker;
};

void MosquittoClientTest::initTestCase()
{
    QVERIFY2(mBroker.start(QLatin1String(kUser), QLatin1String(kPassword)),
             qPrintable(mBroker.error()));
}

void MosquittoClientTest::cleanupTestCase()
{
    mBroker.shutDown();
}

void MosquittoClientTest::cleanup()
{
    if (!mBroker.isRunning())
        QVERIFY2(mBroker.restart(), qPrintable(mBroker.error()));
}

bool MosquittoClientTest::connectClient(MosquittoClient &client)
{
    QSignalSpy connected(&client, &MosquittoClient::connected);
    client.connectToHost(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                         QLatin1String(kPassword));
    return QTest::qWaitFor([&] { return connected.size() == 1; }, kWaitMs)
        && client.state() == MosquittoClient::State::Connected;
}

bool MosquittoClientTest::subscribeWithPeer(MosquittoClient &client, const QString &filter,
                                            MqttPeer &peer, int qos)
{
    const QString subscribed = filter + QStringLiteral(" (QoS %1)").arg(qos);
    const int before = mBroker.logCount(subscribed);
    return connectClient(client) && client.subscribe(filter, qos)
        && mBroker.waitForLog(subscribed, kWaitMs, before + 1)
        && peer.connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                          QLatin1String(kPassword));
}

bool MosquittoClientTest::waitForLogWithoutEvents(const QString &text, int times)
{
    QDeadlineTimer deadline(scaledWait(kWaitMs));
    while (mBroker.logCount(text) < times) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void MosquittoClientTest::connectUsesTheClientDefaults()
{
    MosquittoClient client;
    QCOMPARE(client.state(), MosquittoClient::State::Disconnected);
    const int before = mBroker.logCount(connectedLine(MosquittoClient::clientId()));
    QSignalSpy connected(&client, &MosquittoClient::connected);
    client.connectToHost(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                         QLatin1String(kPassword));
    QCOMPARE(client.state(), MosquittoClient::State::Connecting);
    QVERIFY(QTest::qWaitFor([&] { return connected.size() == 1; }, kWaitMs));
    QCOMPARE(client.state(), MosquittoClient::State::Connected);
    // MQTT 3.1.1 (p2), clean session (c1), keep-alive 60 s, the user name.
    QVERIFY(mBroker.waitForLog(connectedLine(MosquittoClient::clientId()), kWaitMs, before + 1));
    const QStringList lines = mBroker.logLines();
    int at = lines.size() - 1;
    while (at >= 0 && !lines.at(at).contains(connectedLine(MosquittoClient::clientId())))
        --at;
    QVERIFY(at >= 0);
    QCOMPARE(lines.value(at + 1), QStringLiteral("No will message specified."));
}

void MosquittoClientTest::clientIdIsThirtyTwoHexDigitsForTheWholeProcess()
{
    const QString id = MosquittoClient::clientId();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(),
             qPrintable(id));
    QCOMPARE(MosquittoClient::clientId(), id);
}

void MosquittoClientTest::messagesArriveWithTheirBytesInOrder()
{
    MosquittoClient client;
    QSignalSpy received(&client, &MosquittoClient::messageReceived);
    MqttPeer peer(QStringLiteral("peer-order"));
    QVERIFY(subscribeWithPeer(client, QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/#"), peer));
    QList<QByteArray> sent;
    for (int i = 0; i < 20; ++i) {
        QByteArray payload("\x00\x01 request ", 11);
        payload += QByteArray::number(i) + '\xff';
        sent << payload;
        QVERIFY(peer.publish(QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs/%1").arg(i),
                             payload));
    }
    // Not under the filter: never delivered.
    QVERIFY(peer.publish(QStringLiteral("$EDC/vorna/OTHER/panel/GET/switchs"), "x"));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 20; }, kWaitMs));
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(received.at(i).at(0).toByteArray(), sent.at(i));
        QCOMPARE(received.at(i).at(1).toString(),
                 QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/GET/switchs/%1").arg(i));
    }
    QVERIFY(peer.publish(QStringLiteral("$EDC/vorna/A0B1C2D3E4F5/panel/last"), "end"));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 21; }, kWaitMs));
    QCOMPARE(received.size(), 21);
    QCOMPARE(received.last().at(0).toByteArray(), QByteArray("end"));
}

// A message as long as the bound arrives whole, though it alone passes the
// bytes that may wait; one byte more is dropped as it arrives, logged.
void MosquittoClientTest::longestPayloadIsTakenWholeOneMoreIsDropped()
{
    LogCapture log;
    MosquittoClient client;
    QSignalSpy received(&client, &MosquittoClient::messageReceived);
    MqttPeer peer(QStringLiteral("peer-long"));
    QVERIFY(subscribeWithPeer(client, QStringLiteral("t/#"), peer));
    const QByteArray longest(MosquittoClient::kMaxPayloadBytes, 'l');
    QVERIFY(peer.publish(QStringLiteral("t/longest"), longest));
    QVERIFY(peer.publish(QStringLiteral("t/over"), longest + 'o'));
    QVERIFY(peer.publish(QStringLiteral("t/end"), "end"));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 2; }, kWaitMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).at(0).toByteArray(), longest);
    QCOMPARE(received.at(1).at(1).toString(), QStringLiteral("t/end"));
    QCOMPARE(log.count(QStringLiteral("mqtt messages dropped: 1, 1 of them longer than 65536 bytes")),
             1);
}

void MosquittoClientTest::whatWaitsWhileTheOwnerIsBusy_data()
{
    // The payload lengths of a burst, in the order sent, and which of them
    // are handed over once the owner's thread turns again, in order.
    QTest::addColumn<QList<int>>("burst");
    QTest::addColumn<QList<int>>("kept");

    const int almost64k = MosquittoClient::kMaxPayloadBytes - 1024;
    QList<int> burst{almost64k, almost64k, 80};
    for (int i = 0; i < 30; ++i)
        burst << almost64k;
    QTest::newRow("a short request amid long messages keeps its place")
            << burst << QList<int>{2, 31, 32};

    burst = {MosquittoClient::kMaxPayloadBytes, 80, MosquittoClient::kMaxPayloadBytes,
             MosquittoClient::kMaxPayloadBytes};
    QTest::newRow("of equally long ones the oldest goes") << burst << QList<int>{1, 3};

    burst = {30000, 40000, 30000, 20000, 50000};
    QTest::newRow("a long one finds no room among shorter ones")
            << burst << QList<int>{0, 1, 2, 3};

    // The message that marks the end of the burst, the 101st, is one too
    // many again.
    burst.clear();
    QList<int> kept;
    for (int i = 0; i < 100; ++i) {
        burst << 80;
        if (i >= 100 - (MosquittoClient::kMaxWaitingMessages - 1))
            kept << i;
    }
    QTest::newRow("of many short messages the newest wait") << burst << kept;

    // Past the count too the longest goes: a request stays amid a flood of
    // messages hardly longer than itself, and with the end marker 62 of
    // them wait beside it, the newest.
    burst.clear();
    kept.clear();
    for (int i = 0; i < 101; ++i) {
        burst << (i == 10 ? 20 : 80);
        if (i == 10 || i >= 101 - (MosquittoClient::kMaxWaitingMessages - 2))
            kept << i;
    }
    QTest::newRow("a request amid many messages longer than itself keeps its place")
            << burst << kept;

    // The 65th message is one too many: the long one amid them goes, then,
    // for each message after it and the end marker, the oldest of the others.
    burst.clear();
    kept.clear();
    for (int i = 0; i <= 70; ++i) {
        burst << (i == 30 ? 100 : 80);
        if (i != 30 && i >= 7)
            kept << i;
    }
    QTest::newRow("past the count a message longer than the others goes first") << burst << kept;
}

// The owner's thread does not turn while a burst arrives; the burst ends
// with a message at QoS 1, whose acknowledgement the client's library sends
// after it has taken every message before it. Then the thread turns again.
void MosquittoClientTest::whatWaitsWhileTheOwnerIsBusy()
{
    QFETCH(QList<int>, burst);
    QFETCH(QList<int>, kept);
    LogCapture log;
    MosquittoClient client;
    QSignalSpy received(&client, &MosquittoClient::messageReceived);
    MqttPeer peer(QStringLiteral("peer-burst"));
    QVERIFY(subscribeWithPeer(client, QStringLiteral("t/#"), peer, 1));
    const QString acknowledged = QStringLiteral("Received PUBACK from ") + MosquittoClient::clientId();
    const int before = mBroker.logCount(acknowledged);

    for (int i = 0; i < burst.size(); ++i)
        QVERIFY(peer.publish(QStringLiteral("t/%1").arg(i), QByteArray(burst.at(i), 'b')));
    QVERIFY(peer.publish(QStringLiteral("t/end"), "end", 1));
    QVERIFY(waitForLogWithoutEvents(acknowledged, before + 1));

    QStringList expected;
    for (int i : kept)
        expected << QStringLiteral("t/%1").arg(i);
    expected << QStringLiteral("t/end");
    // The drop line comes once the queue has run empty.
    QTRY_VERIFY_WITH_TIMEOUT(!log.linesStartingWith(QStringLiteral("mqtt messages dropped: ")).isEmpty(),
                             kWaitMs);
    QStringList topics;
    for (const QList<QVariant> &message : received) {
        topics << message.at(1).toString();
        QCOMPARE(message.at(0).toByteArray().size(),
                 topics.last() == QLatin1String("t/end") ? 3 : burst.at(topics.last().mid(2).toInt()));
    }
    QCOMPARE(topics, expected);
    QCOMPARE(log.linesStartingWith(QStringLiteral("mqtt messages dropped: ")),
             QStringList{QStringLiteral("mqtt messages dropped: %1, 0 of them longer than 65536 bytes")
                                 .arg(burst.size() - kept.size())});
}

void MosquittoClientTest::publishIsQosZeroNotRetained()
{
    MosquittoClient client;
    QVERIFY(connectClient(client));
    MqttPeer peer(QStringLiteral("peer-reply"));
    QVERIFY(peer.connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword)));
    QVERIFY(peer.subscribe(QStringLiteral("$EDC/vorna/peer-reply/panel/REPLY/#")));
    const QByteArray payload("\xc2\x82\x27\x0e\x0a\x06status\x10\x05\x42\x02on", 17);
    QVERIFY(client.publish(QStringLiteral("$EDC/vorna/peer-reply/panel/REPLY/r-1"), payload, 0,
                           false)
            >= 0);
    QVERIFY(peer.waitForMessages(1));
    const MqttPeer::Message m = peer.messages().first();
    QCOMPARE(m.topic, QStringLiteral("$EDC/vorna/peer-reply/panel/REPLY/r-1"));
    QCOMPARE(m.payload, payload);
    QCOMPARE(m.qos, 0);
    QCOMPARE(m.retain, false);
    QVERIFY(mBroker.waitForLog(
        QStringLiteral("Received PUBLISH from %1 (d0, q0, r0, m0, '$EDC/vorna/peer-reply/panel/REPLY/r-1', ... (17 bytes))")
            .arg(MosquittoClient::clientId())));
}

void MosquittoClientTest::topicThatIsNoTopicNameIsNotPublished_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("single-level wildcard") << "$EDC/vorna/+/panel/REPLY/1" << false;
    QTest::newRow("multi-level wildcard") << "$EDC/vorna/#" << false;
    QTest::newRow("wildcard inside a level") << "$EDC/vorna/a#b/panel" << false;
    QTest::newRow("NUL") << QStringLiteral("$EDC/vorna/a") + QChar(0) + QStringLiteral("b") << false;
    QTest::newRow("control character") << QStringLiteral("$EDC/vorna/a\x01" "b") << false;
    QTest::newRow("lone surrogate") << QStringLiteral("$EDC/") + QChar(0xd800) << false;
    QTest::newRow("65536 bytes") << QStringLiteral("t/") + QString(65534, QLatin1Char('x')) << false;
    QTest::newRow("65535 bytes") << QStringLiteral("t/") + QString(65533, QLatin1Char('x')) << true;
    QTest::newRow("empty levels") << "$EDC/vorna//panel/REPLY/" << true;
    QTest::newRow("non-ASCII") << "$EDC/vorna/面板/panel/REPLY/1" << true;
}

void MosquittoClientTest::topicThatIsNoTopicNameIsNotPublished()
{
    QFETCH(QString, topic);
    QFETCH(bool, valid);
    QCOMPARE(MosquittoClient::isValidTopicName(topic), valid);
    MosquittoClient client;
    QVERIFY(connectClient(client));
    const QString received = QStringLiteral("Received PUBLISH from ") + MosquittoClient::clientId();
    const int before = mBroker.logCount(received);
    if (!valid) {
        QCOMPARE(client.publish(topic, "payload", 0, false), -1);
        // A publish on a good topic after it shows that nothing went before.
        QVERIFY(client.publish(QStringLiteral("after/bad"), "x", 0, false) >= 0);
        QVERIFY(mBroker.waitForLog(received, kWaitMs, before + 1));
        QCOMPARE(mBroker.logCount(received), before + 1);
        QVERIFY(mBroker.logLinesWith(received).last().contains(QLatin1String("'after/bad'")));
    } else {
        QVERIFY(client.publish(topic, "payload", 0, false) >= 0);
        QVERIFY(mBroker.waitForLog(received, kWaitMs, before + 1));
    }
    QCOMPARE(client.state(), MosquittoClient::State::Connected);
}

void MosquittoClientTest::nothingIsSentWhileDisconnected()
{
    MosquittoClient client;
    QCOMPARE(client.publish(QStringLiteral("a/b"), "x", 0, false), -1);
    QVERIFY(!client.subscribe(QStringLiteral("a/#"), 0));
    QSignalSpy disconnected(&client, &MosquittoClient::disconnected);
    client.disconnectFromHost();
    QCOMPARE(disconnected.size(), 0);
}

void MosquittoClientTest::connectWhileConnectingStartsNothing()
{
    MosquittoClient client;
    const QString line = connectedLine(MosquittoClient::clientId());
    const int before = mBroker.logCount(line);
    QSignalSpy connected(&client, &MosquittoClient::connected);
    client.connectToHost(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                         QLatin1String(kPassword));
    client.connectToHost(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                         QLatin1String(kPassword));
    QVERIFY(QTest::qWaitFor([&] { return connected.size() == 1; }, kWaitMs));
    client.connectToHost(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                         QLatin1String(kPassword));
    QTest::qWait(kQuietMs);
    QCOMPARE(mBroker.logCount(line), before + 1);
    QCOMPARE(connected.size(), 1);
}

void MosquittoClientTest::disconnectSendsDisconnectAndEndsAtOnce()
{
    MosquittoClient client;
    QVERIFY(connectClient(client));
    QVERIFY(client.subscribe(QStringLiteral("$EDC/vorna/X/panel/#"), 0));
    QVERIFY(mBroker.waitForLog(QStringLiteral("$EDC/vorna/X/panel/# (QoS 0)")));
    QSignalSpy disconnected(&client, &MosquittoClient::disconnected);
    QSignalSpy received(&client, &MosquittoClient::messageReceived);
    const QString line = QStringLiteral("Received DISCONNECT from ") + MosquittoClient::clientId();
    const int before = mBroker.logCount(line);

    client.disconnectFromHost();
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(client.state(), MosquittoClient::State::Disconnected);
    QCOMPARE(client.publish(QStringLiteral("a/b"), "x", 0, false), -1);
    QVERIFY(mBroker.waitForLog(line, kWaitMs, before + 1));

    MqttPeer peer(QStringLiteral("peer-late"));
    QVERIFY(peer.connectTo(MosquittoBroker::host(), mBroker.port(), QLatin1String(kUser),
                           QLatin1String(kPassword)));
    QVERIFY(peer.publish(QStringLiteral("$EDC/vorna/X/panel/GET/switchs"), "late"));
    QTest::qWait(kQuietMs);
    QCOMPARE(received.size(), 0);
    QCOMPARE(disconnected.size(), 1);
}

void MosquittoClientTest::failedConnectionEndsDisconnectedWithoutRetry_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: the broker's
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("reachesBroker");

    QTest::newRow("wrong password")
        << MosquittoBroker::host() << 0 << "wrong" << "mqtt connection refused: Connection Refused: not authorised."
        << true;
    // A label longer than DNS allows: the resolver refuses the name without
    // asking any server.
    QTest::newRow("unresolvable host")
        << QString(64, QLatin1Char('a')) + QStringLiteral(".invalid") << 0 << kPassword
        << "mqtt connection failed: Lookup error." << false;
    QTest::newRow("no broker on the port") << MosquittoBroker::host() << -1 << kPassword
                                           << "mqtt connection failed: Connection refused" << false;
}

void MosquittoClientTest::failedConnectionEndsDisconnectedWithoutRetry()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(QString, logLine);
    QFETCH(bool, reachesBroker);

    if (port == 0) {
        port = mBroker.port();
    } else {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    LogCapture log;
    const QString attempt = QStringLiteral("New connection from 127.0.0.1");
    const int before = mBroker.logCount(attempt);
    MosquittoClient client;
    QSignalSpy connected(&client, &MosquittoClient::connected);
    QSignalSpy disconnected(&client, &MosquittoClient::disconnected);
    client.connectToHost(host, quint16(port), QLatin1String(kUser), password);
    QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, kWaitMs));
    QCOMPARE(client.state(), MosquittoClient::State::Disconnected);
    QCOMPARE(connected.size(), 0);
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(!log.containsText(QLatin1String(kPassword)));

    QTest::qWait(kQuietMs);
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(mBroker.logCount(attempt), before + (reachesBroker ? 1 : 0));
}

void MosquittoClientTest::brokerGoneEndsTheSessionForGood()
{
    MosquittoClient client;
    QVERIFY(connectClient(client));
    QSignalSpy disconnected(&client, &MosquittoClient::disconnected);
    LogCapture log;
    mBroker.stop();
    QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, kWaitMs));
    QCOMPARE(client.state(), MosquittoClient::State::Disconnected);
    QVERIFY(log.containsText(QStringLiteral("mqtt connection lost: ")));

    // The broker is back, but the client does not come by itself ...
    QVERIFY2(mBroker.restart(), qPrintable(mBroker.error()));
    const QString attempt = QStringLiteral("New connection from 127.0.0.1");
    const int before = mBroker.logCount(attempt);
    QTest::qWait(kQuietMs);
    QCOMPARE(mBroker.logCount(attempt), before);
    QCOMPARE(disconnected.size(), 1);

    // ... only when asked.
    QVERIFY(connectClient(client));
    QCOMPARE(mBroker.logCount(attempt), before + 1);
}

KELVARA_TEST_MAIN(MosquittoClientTest)
#include "tst_mosquittoclient.moc"
