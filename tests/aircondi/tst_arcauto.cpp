// The air conditioners' automatic mode end to end over the pseudo-terminal:
// sensors report the room temperature, the automatic-mode thread compares it
// with the target and the unit's frames reach the board. The thread's period
// is shortened, so a pass comes every few hundred milliseconds.

#include "aircondifixture.h"
#include "busrig.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace aircondi;

namespace {

devicesManager *registry()
{
    return devicesManager::GetInstance();
}

constexpr int kPeriodMs = 200;
// Units are adjusted on every other pass; this covers one acting pass with
// plenty of room for a loaded machine.
constexpr int kActingPassMs = 10 * 2 * kPeriodMs;
constexpr int kCachedWithinMs = 5000;

// Unit A drives board 02 and has sensor 41; unit C has no sensor; unit D's
// sensor 44 hasn't reported.
constexpr uchar kUnitA = 0x51;
constexpr uchar kUnitC = 0x53;
constexpr uchar kUnitD = 0x54;

QString passLine(uchar id, float room, int target)
{
    QString line;
    QDebug(&line).noquote().nospace()
        << "thread DID: 0x" << QString::number(id, 16) << "  C_temp: " << room
        << "  D_temp: " << target;
    return line;
}

QString noReadingLine(uchar id)
{
    return QStringLiteral("thread DID: 0x%1  no room temperature yet").arg(id, 0, 16);
}

} // namespace

class ArcAutoTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stepsTowardTheTarget_data();
    void stepsTowardTheTarget();
    void unitsAreAdjustedOnEveryOtherPass();
    void unitWithoutARoomReadingWaitsForItsSensor();
    void unitOutOfAutomaticModeIsLeftAlone();

private:
    void roomReads(uchar sensor, float room);

    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
};

void ArcAutoTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(kPanel);

    registry()->InitHumitureData(kUnitA, 0, "0x41", 1, 1);
    registry()->InitHumitureData(kUnitD, 0, "0x44", 1, 1);
    addUnit(kUnitA, 1, {0x02, 1}, {0x02, 2}, {0x02, 3}, {0x02, 4}, {0x02, 5});
    addUnit(kUnitC, 3, {0x04, 1}, {0x04, 2}, {0x04, 3}, {0x04, 4}, {0x04, 5});
    addUnit(kUnitD, 4, {0x05, 1}, {0x05, 2}, {0x05, 3}, {0x05, 4}, {0x05, 5});
    registry()->CreateHumiture();
    registry()->SetArcAutoPeriod(kPeriodMs);
    registry()->CreateAllDevices();
    QVERIFY(startBusOn(mPeer));
}

void ArcAutoTest::init()
{
    for (uchar id : {kUnitA, kUnitC, kUnitD})
        SetArcAutoRunning(id, false);
    // A pass that was under way has ended and its frames are out.
    QTest::qWait(3 * kPeriodMs);
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    mPeer.clear();
    mLog->clear();
}

void ArcAutoTest::cleanup()
{
    for (uchar id : {kUnitA, kUnitC, kUnitD})
        SetArcAutoRunning(id, false);
}

void ArcAutoTest::roomReads(uchar sensor, float room)
{
    const float whole = std::abs(room);
    const int tenths = int(std::lround(whole * 10));
    mPeer.write(BusPeer::sensorReport(sensor, kPanel, room < 0 ? '-' : '+', uchar(tenths / 10),
                                      uchar(tenths % 10), 50, 0));
}

void ArcAutoTest::stepsTowardTheTarget_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    QTest::addColumn<float>("room");
    QTest::addColumn<int>("last"); // the unit's last automatic step
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("after"); // the step recorded afterwards

    // Cool: d = room - target.
    QTest::newRow("cool, 2.5 too warm, from gear 2: gear 3, valve open")
        << 4 << 24 << 26.5f << 2 << "02:07>04 02:18>08/04" << 3;
    QTest::newRow("cool, d exactly 2: gear 3")
        << 4 << 24 << 26.0f << 1 << "02:07>04 02:18>08/04" << 3;
    QTest::newRow("cool, d exactly 0: gear 2")
        << 4 << 24 << 24.0f << 3 << "02:07>02 02:18>08/04" << 2;
    QTest::newRow("cool, d exactly -1: gear 1")
        << 4 << 24 << 23.0f << 2 << "02:07>01 02:18>08/04" << 1;
    QTest::newRow("cool, 1.5 too cold, from gear 1: gear 1, valve closed")
        << 4 << 24 << 22.5f << 1 << "02:07>01 02:18>00/04" << 4;
    QTest::newRow("cool, valve already closed") << 4 << 24 << 22.5f << 4 << "" << 4;
    QTest::newRow("cool, already on gear 2") << 4 << 24 << 25.0f << 2 << "" << 2;
    QTest::newRow("cool, already on gear 3") << 4 << 22 << 30.0f << 3 << "" << 3;
    // Heat: d = target - room.
    QTest::newRow("heat, 0.5 too cold, already on gear 2") << 5 << 20 << 19.5f << 2 << "" << 2;
    QTest::newRow("heat, 3 too cold: gear 3, valve open")
        << 5 << 20 << 17.0f << 1 << "02:07>04 02:18>10/05" << 3;
    QTest::newRow("heat, below zero: gear 3, valve open")
        << 5 << 20 << -3.5f << 2 << "02:07>04 02:18>10/05" << 3;
    QTest::newRow("heat, on target: gear 2")
        << 5 << 20 << 20.0f << 3 << "02:07>02 02:18>10/05" << 2;
    QTest::newRow("heat, 0.8 too warm: gear 1")
        << 5 << 20 << 20.8f << 5 << "02:07>01 02:18>10/05" << 1;
    QTest::newRow("heat, 2 too warm, from gear 1: gear 1, valve closed")
        << 5 << 20 << 22.0f << 1 << "02:07>01 02:18>00/05" << 5;
    QTest::newRow("heat, valve already closed") << 5 << 20 << 22.0f << 5 << "" << 5;
}

void ArcAutoTest::stepsTowardTheTarget()
{
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(float, room);
    QFETCH(int, last);
    QFETCH(QString, sent);
    QFETCH(int, after);

    // The unit's last step, taken while its automatic mode is off.
    registry()->SetArcAutoCtrl(kUnitA, uchar(last), last <= 3 ? 1 : 0);
    QCOMPARE(registry()->GetArcAutoCtrl(kUnitA), last);
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    mPeer.clear();
    roomReads(0x41, room);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x51"), room, kCachedWithinMs);
    QCOMPARE(registry()->SetAutoTempture("0x51", target), 0);
    SetArcCtrlModel(kUnitA, uchar(mode));
    mLog->clear();

    SetArcAutoRunning(kUnitA, true);
    const QString pass = passLine(kUnitA, room, target);
    QVERIFY2(mLog->waitFor(pass, kActingPassMs), qPrintable(pass));
    const QList<RelayCommand> expected = frames(sent);
    if (!expected.isEmpty())
        QVERIFY(mPeer.waitForFrames(expected.size(), 5000));
    // The next acting pass finds the unit in its band's step: quiet.
    QVERIFY(mLog->waitFor(pass, kActingPassMs, 2));
    QTest::qWait(50);
    QCOMPARE(relayCommands(mPeer.frames()), expected);
    QCOMPARE(registry()->GetArcAutoCtrl(kUnitA), after);
    QVERIFY(mLog->containsText(QStringLiteral("thread delta:")));
}

void ArcAutoTest::unitsAreAdjustedOnEveryOtherPass()
{
    roomReads(0x41, 24.0f);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x51"), 24.0f, kCachedWithinMs);
    registry()->SetAutoTempture("0x51", 24);
    SetArcCtrlModel(kUnitA, 4);
    registry()->SetArcAutoCtrl(kUnitA, 2, 1);
    mLog->clear();
    SetArcAutoRunning(kUnitA, true);

    const QString pass = passLine(kUnitA, 24.0f, 24);
    QVERIFY(mLog->waitFor(pass, kActingPassMs, 1));
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QVERIFY(mLog->waitFor(pass, kActingPassMs, 2));
    // Each pass pauses a whole period; every other pass only looks.
    QVERIFY2(sinceFirst.elapsed() >= 2 * kPeriodMs - kPeriodMs / 2,
             qPrintable(QStringLiteral("%1 ms between acting passes").arg(sinceFirst.elapsed())));
}

void ArcAutoTest::unitWithoutARoomReadingWaitsForItsSensor()
{
    QVERIFY(!registry()->HasTemperature("0x53"));
    QVERIFY(!registry()->HasTemperature("0x54"));
    // Heat mode, target 20: a room read as 0 degrees would open the valve
    // on gear 3.
    for (uchar id : {kUnitC, kUnitD}) {
        registry()->SetAutoTempture(QStringLiteral("0x%1").arg(id, 0, 16), 20);
        SetArcCtrlModel(id, 5);
        SetArcAutoRunning(id, true);
    }
    QVERIFY(mLog->waitFor(noReadingLine(kUnitC), kActingPassMs, 2));
    QVERIFY(mLog->waitFor(noReadingLine(kUnitD), kActingPassMs, 2));
    QTest::qWait(50);
    QCOMPARE(mPeer.frameCount(), 0);
    QVERIFY(!mLog->containsText(QStringLiteral("C_temp:")));

    // Unit D's sensor reports 18 degrees: d = 2, gear 3 and the heat valve.
    roomReads(0x44, 18.0f);
    QTRY_VERIFY_WITH_TIMEOUT(registry()->HasTemperature("0x54"), kCachedWithinMs);
    QVERIFY(mPeer.waitForFrames(2, kActingPassMs + 5000));
    QCOMPARE(relayCommands(mPeer.frames()), frames("05:07>04 05:18>10/05"));
    QVERIFY(!registry()->HasTemperature("0x53"));
}

void ArcAutoTest::unitOutOfAutomaticModeIsLeftAlone()
{
    // Unit A is far too warm but not in automatic mode.
    roomReads(0x41, 30.0f);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x51"), 30.0f, kCachedWithinMs);
    SetArcCtrlModel(kUnitA, 4);
    registry()->SetArcAutoCtrl(kUnitA, 1, 1);
    // Unit D runs, already on the step of its band, so passes are seen.
    roomReads(0x44, 18.0f);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x54"), 18.0f, kCachedWithinMs);
    registry()->SetAutoTempture("0x54", 20);
    SetArcCtrlModel(kUnitD, 5);
    registry()->SetArcAutoCtrl(kUnitD, 3, 1);
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    mPeer.clear();
    mLog->clear();

    SetArcAutoRunning(kUnitD, true);
    QVERIFY(mLog->waitFor(passLine(kUnitD, 18.0f, 20), kActingPassMs, 2));
    QVERIFY(!mLog->containsText(QStringLiteral("thread DID: 0x51")));
    QCOMPARE(mPeer.frameCount(), 0);
}

KELVARA_TEST_MAIN(ArcAutoTest)
#include "tst_arcauto.moc"
