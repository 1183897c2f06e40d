// The log lines of refused or hostile input, ten of a kind a second and then
// one line with the count: a burst of one kind, from one thread or several
// at once, a steady flood over seconds, two kinds side by side, a kind that
// keeps under the bound, the count line coming without any further line
// (from the timer on the application's thread) and, when that thread is
// busy, with the next line of any kind; and the panel's own lines of bodies
// with a duplicated key through the program's throttle.

#include "logcapture.h"
#include "network/composeandparsedata.h"
#include "network/logthrottle.h"
#include "testmain.h"
#include "tests/codec/codecrig.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

const int kWaitMs = 10000;

QString countLine(qint64 count, LogThrottle::Kind kind)
{
    return QStringLiteral("%1 more %2, not logged one by one")
            .arg(count)
            .arg(QLatin1String(LogThrottle::kindName(kind)));
}

// The captured lines of this test: those that start with the prefix, and
// the count lines.
QStringList linesOf(const LogCapture &log, const QString &prefix)
{
    QStringList out;
    for (const QString &line : log.lines()) {
        if (line.startsWith(prefix) || line.endsWith(QLatin1String(", not logged one by one")))
            out << line;
    }
    return out;
}

} // namespace

class LogThrottleTest : public QObject
{
    Q_OBJECT
private slots:
    void burstGivesTenLinesThenOneCountLineWithinASecond_data();
    void burstGivesTenLinesThenOneCountLineWithinASecond();
    void burstFromSeveralThreadsAtOnceIsCountedWhole();
    void steadyFloodGivesTenLinesAndACountEachSecond();
    void twoKindsAreCountedApart();
    void kindUnderTheBoundLogsEveryLine();
    void busyApplicationThreadGetsTheCountWithTheNextLine();
    void bodiesWithADuplicatedKeyAreLoggedTenASecond();
};

void LogThrottleTest::burstGivesTenLinesThenOneCountLineWithinASecond_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("eventsPerLine");
    QTest::addColumn<qint64>("counted");
    QTest::newRow("refused clients, 50 lines")
            << int(LogThrottle::RefusedLanClients) << 50 << 1 << qint64(40);
    QTest::newRow("eleven lines") << int(LogThrottle::ResendRequests) << 11 << 1 << qint64(1);
    // A line of dropped messages counts a burst of them.
    QTest::newRow("dropped messages, 30 lines of 7")
            << int(LogThrottle::DroppedMqttMessages) << 30 << 7 << qint64(140);
}

void LogThrottleTest::burstGivesTenLinesThenOneCountLineWithinASecond()
{
    QFETCH(int, kind);
    QFETCH(int, lines);
    QFETCH(int, eventsPerLine);
    QFETCH(qint64, counted);
    LogCapture log;
    LogThrottle throttle;
    const QString prefix = QStringLiteral("burst line ");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < lines; ++i)
        throttle.log(LogThrottle::Kind(kind), prefix + QString::number(i), eventsPerLine);
    QVERIFY2(clock.elapsed() < 500, "the burst took too long to stay within one second");

    const QString count = countLine(counted, LogThrottle::Kind(kind));
    QVERIFY(log.waitForInEventLoop(count, scaledWait(kWaitMs)));
    const qint64 countMs = clock.elapsed();
    QVERIFY2(countMs >= LogThrottle::kWindowMs - 10, qPrintable(QString::number(countMs)));
    // About a second: the timer's turn may come late on a loaded machine.
    QVERIFY2(countMs < scaledWait(3000), qPrintable(QString::number(countMs)));

    QStringList expected;
    for (int i = 0; i < LogThrottle::kLinesPerWindow; ++i)
        expected << prefix + QString::number(i);
    expected << count;
    QCOMPARE(linesOf(log, prefix), expected);
    // Nothing more comes of it.
    QTest::qWait(LogThrottle::kWindowMs + 200);
    QCOMPARE(linesOf(log, prefix), expected);
}

// The LAN session workers log without an event loop of their own, several
// at a time.
void LogThrottleTest::burstFromSeveralThreadsAtOnceIsCountedWhole()
{
    LogCapture log;
    LogThrottle throttle;
    const int threads = 4;
    const int each = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&throttle, t] {
            for (int i = 0; i < each; ++i) {
                throttle.log(LogThrottle::RefusedLanClients,
                             QStringLiteral("worker %1 line %2").arg(t).arg(i));
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const QString count = countLine(threads * each - LogThrottle::kLinesPerWindow,
                                    LogThrottle::RefusedLanClients);
    QVERIFY(log.waitForInEventLoop(count, scaledWait(kWaitMs)));
    const QStringList lines = linesOf(log, QStringLiteral("worker "));
    QCOMPARE(lines.size(), LogThrottle::kLinesPerWindow + 1);
    QCOMPARE(lines.last(), count);
}

// A flood that goes on: each second begins with ten of its lines and the
// count line of the second before, and every line is written or counted.
void LogThrottleTest::steadyFloodGivesTenLinesAndACountEachSecond()
{
    LogCapture log;
    LogThrottle throttle;
    const QString prefix = QStringLiteral("flood line ");
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    while (clock.elapsed() < 3 * LogThrottle::kWindowMs + 500) {
        throttle.log(LogThrottle::DroppedMqttMessages, prefix + QString::number(sent++));
        QTest::qWait(5);
    }
    // The last second's count comes by the timer.
    const QRegularExpression countPattern(
            QStringLiteral("^(\\d+) more dropped MQTT messages, not logged one by one$"));
    const auto accounted = [&] {
        qint64 n = 0;
        for (const QString &line : linesOf(log, prefix)) {
            const QRegularExpressionMatch match = countPattern.match(line);
            n += match.hasMatch() ? match.captured(1).toLongLong() : 1;
        }
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(accounted(), qint64(sent), kWaitMs);

    const QStringList lines = linesOf(log, prefix);
    int written = 0;
    qint64 counted = 0;
    int runOfLines = 0;
    int countLines = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = countPattern.match(line);
        if (match.hasMatch()) {
            QCOMPARE(runOfLines, LogThrottle::kLinesPerWindow);
            counted += match.captured(1).toLongLong();
            runOfLines = 0;
            ++countLines;
        } else {
            ++written;
            QVERIFY2(++runOfLines <= LogThrottle::kLinesPerWindow, qPrintable(line));
        }
    }
    QVERIFY2(countLines >= 3, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(written <= (countLines + 1) * LogThrottle::kLinesPerWindow);
}

void LogThrottleTest::twoKindsAreCountedApart()
{
    LogCapture log;
    LogThrottle throttle;
    for (int i = 0; i < 30; ++i) {
        throttle.log(LogThrottle::RefusedJsonBodies, QStringLiteral("apart body %1").arg(i));
        if (i < 15)
            throttle.log(LogThrottle::ResendRequests, QStringLiteral("apart resend %1").arg(i));
    }
    const QString bodies = countLine(20, LogThrottle::RefusedJsonBodies);
    const QString resends = countLine(5, LogThrottle::ResendRequests);
    QVERIFY(log.waitForInEventLoop(bodies, scaledWait(kWaitMs)));
    QVERIFY(log.waitForInEventLoop(resends, scaledWait(kWaitMs)));
    const QStringList lines = linesOf(log, QStringLiteral("apart "));
    QCOMPARE(lines.filter(QStringLiteral("apart body ")).size(), LogThrottle::kLinesPerWindow);
    QCOMPARE(lines.filter(QStringLiteral("apart resend ")).size(), LogThrottle::kLinesPerWindow);
    QCOMPARE(lines.size(), 2 * LogThrottle::kLinesPerWindow + 2);
}

// Ten lines a second, second after second, beside a flood of another kind:
// every one is written.
void LogThrottleTest::kindUnderTheBoundLogsEveryLine()
{
    LogCapture log;
    LogThrottle throttle;
    QStringList expected;
    for (int second = 0; second < 2; ++second) {
        for (int i = 0; i < LogThrottle::kLinesPerWindow; ++i) {
            const QString line = QStringLiteral("quiet %1.%2").arg(second).arg(i);
            throttle.log(LogThrottle::RefusedLanClients, line);
            expected << line;
            for (int j = 0; j < 5; ++j)
                throttle.log(LogThrottle::DroppedMqttMessages, QStringLiteral("loud line"));
        }
        QTest::qWait(LogThrottle::kWindowMs + 100);
    }
    QCOMPARE(log.lines().filter(QRegularExpression(QStringLiteral("^quiet "))), expected);
    QVERIFY(!log.containsText(QLatin1String(LogThrottle::kindName(LogThrottle::RefusedLanClients))));
    QCOMPARE(log.count(countLine(40, LogThrottle::DroppedMqttMessages)), 2);
}

// The application's thread does not turn: the count line of the burst comes
// with the next line of any kind, before it.
void LogThrottleTest::busyApplicationThreadGetsTheCountWithTheNextLine()
{
    LogCapture log;
    LogThrottle throttle;
    for (int i = 0; i < 25; ++i)
        throttle.log(LogThrottle::ResendRequests, QStringLiteral("busy resend %1").arg(i));
    QThread::msleep(LogThrottle::kWindowMs + 100);
    throttle.log(LogThrottle::RefusedLanClients, QStringLiteral("busy refused"));
    const QStringList lines = linesOf(log, QStringLiteral("busy "));
    QCOMPARE(lines.size(), LogThrottle::kLinesPerWindow + 2);
    QCOMPARE(lines.at(LogThrottle::kLinesPerWindow), countLine(15, LogThrottle::ResendRequests));
    QCOMPARE(lines.last(), QStringLiteral("busy refused"));
    // The timer, when it comes, finds nothing more to write.
    QTest::qWait(200);
    QCOMPARE(linesOf(log, QStringLiteral("busy ")), lines);
}

// The codec's lines for a refused body go through the program's throttle:
// a burst of bodies with a key given twice writes ten bodies' lines and a
// count; a restart writes the count at once and begins anew.
void LogThrottleTest::bodiesWithADuplicatedKeyAreLoggedTenASecond()
{
    LogCapture log;
    ComposeAndParseData codec(std::make_unique<ItemTable>());
    const int bodies = 30;
    for (int i = 0; i < bodies; ++i)
        codec.doParseJsonData(R"({"value":[1],"value":[2]})");
    const QString refusal = QStringLiteral("json body refused: duplicated key");
    QCOMPARE(log.count(refusal), LogThrottle::kLinesPerWindow);
    const QString count = countLine(bodies - LogThrottle::kLinesPerWindow,
                                    LogThrottle::RefusedJsonBodies);
    QVERIFY(log.waitForInEventLoop(count, scaledWait(kWaitMs)));
    QCOMPARE(log.count(refusal), LogThrottle::kLinesPerWindow);
    const QString check = QStringLiteral("===> please check the string ");
    QCOMPARE(log.count(check), LogThrottle::kLinesPerWindow);
    QCOMPARE(log.linesStartingWith(QStringLiteral("parse jsonData : ")).size(),
             LogThrottle::kLinesPerWindow);
    QVERIFY(log.lines().indexOf(count) > log.lines().lastIndexOf(check));

    for (int i = 0; i < LogThrottle::kLinesPerWindow + 2; ++i)
        codec.doParseJsonData(R"({"value":[1],"value":[2]})");
    LogThrottle::instance().restart();
    QCOMPARE(log.count(countLine(2, LogThrottle::RefusedJsonBodies)), 1);
    codec.doParseJsonData(R"({"value":[1],"value":[2]})");
    QCOMPARE(log.count(check), 2 * LogThrottle::kLinesPerWindow + 1);
}

KELVARA_TEST_MAIN(LogThrottleTest)
#include "tst_logthrottle.moc"
