// Bus sensors end to end: the registry binds devices to their sensors, the
// sensors report over the pseudo-terminal, and the readings come back per
// device through the registry.

#include "busrig.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

devicesManager *registry()
{
    return devicesManager::GetInstance();
}

// A whole cache pass (1000 ms) and the line, with room to spare.
constexpr int kCachedWithinMs = 5000;

} // namespace

class SensorBusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void boundDeviceReadsZeroBeforeItsSensorReports();
    void reportBelowZeroReachesItsDevice();
    void severalSensorsEachReachTheirOwnDevice();
    void reportFromAnUnknownAddressChangesNoDevice();
    void deviceWithoutABusSensorReadsZero();
    void sensorCreationRunsOnce();

private:
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
};

void SensorBusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);
    QVERIFY(!getHadCanHumiture());

    registry()->InitHumitureData(0x05, 0, "0x21", 1, 1);
    registry()->InitHumitureData(0x06, 0, "0x22", 1, 1);
    // A sensor of another kind is stored but not bound.
    registry()->InitHumitureData(0x07, 1, "0x23", 1, 1);
    // Device 0x0a shares the sensor of device 0x05.
    registry()->InitHumitureData(0x0a, 0, "0x21", 1, 1);
    registry()->InitDevicesData("hall", 0x05, "hall", 1, "0x0101", "", 8, "relay:0x05;index:0x01");
    registry()->InitDevicesData("study", 0x08, "study", 1, "0x0102", "", 8, "relay:0x05;index:0x02");
    registry()->CreateHumiture();
    registry()->CreateAllDevices();
    QVERIFY(getHadCanHumiture());

    QVERIFY(startBusOn(mPeer));
}

void SensorBusTest::boundDeviceReadsZeroBeforeItsSensorReports()
{
    QCOMPARE(registry()->GetTemperature("0x06"), 0.0f);
    QCOMPARE(registry()->GetHumidity("0x06"), 0.0f);
}

void SensorBusTest::reportBelowZeroReachesItsDevice()
{
    mPeer.write(BusPeer::sensorReport(0x21, 0x01, '-', 5, 3, 40, 0));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x05"), -5.3f, kCachedWithinMs);
    QCOMPARE(registry()->GetHumidity("0x05"), 40.0f);
    QCOMPARE(registry()->GetTemperature("0x0a"), -5.3f);
    // Hexadecimal id text in any form names the same device.
    QCOMPARE(registry()->GetTemperature("5"), -5.3f);
    QVERIFY(mLog->contains("Slot: onHumitureChanged"));
}

void SensorBusTest::severalSensorsEachReachTheirOwnDevice()
{
    mPeer.write(BusPeer::sensorReport(0x22, 0x01, '+', 26, 5, 61, 5));
    mPeer.write(BusPeer::sensorReport(0x21, 0xFF, '+', 4, 1, 19, 9));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x06"), 26.5f, kCachedWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x05"), 4.1f, kCachedWithinMs);
    QCOMPARE(registry()->GetHumidity("0x06"), 61.5f);
    QCOMPARE(registry()->GetHumidity("0x05"), 19.9f);
}

void SensorBusTest::reportFromAnUnknownAddressChangesNoDevice()
{
    mPeer.write(BusPeer::sensorReport(0x21, 0x01, '+', 20, 0, 50, 0));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x05"), 20.0f, kCachedWithinMs);
    // The sensor of the other kind and a sensor nobody configured report;
    // then device 0x05's sensor reports once more, so both are in the cache.
    mPeer.write(BusPeer::sensorReport(0x23, 0x01, '+', 30, 0, 30, 0));
    mPeer.write(BusPeer::sensorReport(0x40, 0x01, '+', 31, 0, 31, 0));
    mPeer.write(BusPeer::sensorReport(0x21, 0x01, '+', 21, 0, 51, 0));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x05"), 21.0f, kCachedWithinMs);
    QCOMPARE(registry()->GetHumidity("0x05"), 51.0f);
    QCOMPARE(registry()->GetTemperature("0x07"), 0.0f);
    QCOMPARE(registry()->GetHumidity("0x07"), 0.0f);
    QCOMPARE(registry()->GetTemperature("0x40"), 0.0f);
}

void SensorBusTest::deviceWithoutABusSensorReadsZero()
{
    QCOMPARE(registry()->GetTemperature("0x08"), 0.0f);
    QCOMPARE(registry()->GetHumidity("0x08"), 0.0f);
    QCOMPARE(registry()->GetTemperature(""), 0.0f);
}

void SensorBusTest::sensorCreationRunsOnce()
{
    mPeer.write(BusPeer::sensorReport(0x22, 0x01, '+', 18, 0, 40, 0));
    QTRY_COMPARE_WITH_TIMEOUT(registry()->GetTemperature("0x06"), 18.0f, kCachedWithinMs);
    registry()->CreateHumiture();
    QVERIFY(mLog->contains("CreateHumiture: sensors already created"));
    // A second run would have bound the sensors again and read 0.
    QCOMPARE(registry()->GetTemperature("0x06"), 18.0f);
}

KELVARA_TEST_MAIN(SensorBusTest)
#include "tst_sensorbus.moc"
