// The sensor cache on its own: readings taken from the shared sensor list
// (the cache thread is not started; each test drains the list itself), the
// values as a reader scales them, and the binding of devices to sensors.

#include "devices/humiturecanthread.h"
#include "devices/shareprovider.h"
#include "testmain.h"

#include <QtTest>

namespace {

// Builds one sensor report from its raw bytes. Whole and tenth parts travel separately, so '-', 5,
// 3, 40, 0 stands for -5.3 and 40.0.
t_humiture reading(uchar sensor, char sign, uchar tempInt, uchar tempDec, uchar humiInt,
                   uchar humiDec)
{
    t_humiture r;
    r.id = sensor;
    r.sign = uchar(sign);
    r.tempInt = tempInt;
    r.tempDec = tempDec;
    r.humiInt = humiInt;
    r.humiDec = humiDec;
    return r;
}

// How the panel's readers turn a value into an integer with one decimal: the
// single-precision product, truncated toward zero.
int scaledByTen(float value)
{
    // The product goes through a float variable so that it is rounded to single precision before
    // the cut. 4.1f is slightly below 4.1; its exact product is about 40.999999, which rounds to
    // 41.0f and gives 41, while truncating the unrounded product would give 40.
    const float product = value * 10.0f;
    return int(product);
}

} // namespace

class SensorCacheTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void reportIsCachedUnderItsSensorsAddress_data();
    void reportIsCachedUnderItsSensorsAddress();
    void everyTenthScalesBackExactly();
    void laterReportOfTheSameSensorWins();
    void boundDeviceReadsZeroUntilItsSensorReports();
    void bindingAgainResetsTheAddress();
    void devicesSharingOneSensorReadTheSameValues();
    void readingsFromUnboundSensorsChangeNoBoundDevice();
};

void SensorCacheTest::init()
{
    // The list is shared by the whole process, and Qt Test calls this before every test function
    // and every data row. Removing entries until the call stops returning 0 keeps leftovers of one
    // test out of the next one's pass.
    while (DelHumitureListFirst() == 0) {
    }
}

void SensorCacheTest::reportIsCachedUnderItsSensorsAddress_data()
{
    QTest::addColumn<char>("sign");
    QTest::addColumn<int>("tempInt");
    QTest::addColumn<int>("tempDec");
    QTest::addColumn<int>("humiInt");
    QTest::addColumn<int>("humiDec");
    QTest::addColumn<float>("temperature");
    QTest::addColumn<float>("humidity");
    QTest::newRow("below zero") << '-' << 5 << 3 << 40 << 0 << -5.3f << 40.0f;
    QTest::newRow("above zero") << '+' << 21 << 7 << 55 << 5 << 21.7f << 55.5f;
    QTest::newRow("any other sign byte is positive") << '\0' << 4 << 1 << 19 << 9 << 4.1f << 19.9f;
    // A minus sign on zero may produce negative zero, which compares equal to 0.0f.
    QTest::newRow("minus zero") << '-' << 0 << 0 << 0 << 0 << 0.0f << 0.0f;
    QTest::newRow("largest bytes") << '-' << 255 << 9 << 255 << 9 << -255.9f << 255.9f;
}

void SensorCacheTest::reportIsCachedUnderItsSensorsAddress()
{
    QFETCH(char, sign);
    QFETCH(int, tempInt);
    QFETCH(int, tempDec);
    QFETCH(int, humiInt);
    QFETCH(int, humiDec);
    QFETCH(float, temperature);
    QFETCH(float, humidity);
    humiturecanthread cache;
    // The binding comes before the report is drained, because binding sets the values of the
    // address to zero.
    cache.AddDeviceforHumiture(0x05, 0x21);
    SetHumitureList(reading(0x21, sign, uchar(tempInt), uchar(tempDec), uchar(humiInt),
                            uchar(humiDec)));
    cache.TakeReadings();
    QCOMPARE(cache.GetTemperature(0x05), temperature);
    QCOMPARE(cache.GetHumidity(0x05), humidity);
    // A pass has to consume the list, not just read it; an entry left behind would be taken again
    // by the next pass.
    QVERIFY(!ReadHumitureListFirst().has_value());
}

void SensorCacheTest::everyTenthScalesBackExactly()
{
    // Every whole and tenth a sensor can send comes back as its count of
    // tenths when a reader scales it by 10 in single precision.
    for (int whole = 0; whole < 256; ++whole) {
        // Covers 256 * 10 = 2560 values. The same bytes serve as humidity and, with the minus
        // sign, as temperature: 4 and 1 must give 41 and -41.
        for (int tenth = 0; tenth < 10; ++tenth) {
            const t_humiture r = reading(0x21, '-', uchar(whole), uchar(tenth), uchar(whole),
                                         uchar(tenth));
            const int expected = whole * 10 + tenth;
            QCOMPARE(scaledByTen(humiturecanthread::Humidity(r)), expected);
            QCOMPARE(scaledByTen(humiturecanthread::Temperature(r)), -expected);
        }
    }
}

void SensorCacheTest::laterReportOfTheSameSensorWins()
{
    humiturecanthread cache;
    cache.AddDeviceforHumiture(0x05, 0x21);
    // Both reports wait in the list before the single pass, so their order there decides which one
    // stays.
    SetHumitureList(reading(0x21, '+', 20, 0, 50, 0));
    SetHumitureList(reading(0x21, '+', 22, 5, 48, 5));
    cache.TakeReadings();
    QCOMPARE(cache.GetTemperature(0x05), 22.5f);
    QCOMPARE(cache.GetHumidity(0x05), 48.5f);
}

void SensorCacheTest::boundDeviceReadsZeroUntilItsSensorReports()
{
    humiturecanthread cache;
    cache.AddDeviceforHumiture(0x05, 0x21);
    QCOMPARE(cache.GetTemperature(0x05), 0.0f);
    QCOMPARE(cache.GetHumidity(0x05), 0.0f);
    // Another sensor's report must not show up under a device bound to 0x21.
    SetHumitureList(reading(0x22, '+', 30, 0, 30, 0));
    cache.TakeReadings();
    QCOMPARE(cache.GetTemperature(0x05), 0.0f);
}

void SensorCacheTest::bindingAgainResetsTheAddress()
{
    humiturecanthread cache;
    cache.AddDeviceforHumiture(0x05, 0x21);
    SetHumitureList(reading(0x21, '+', 23, 4, 45, 0));
    cache.TakeReadings();
    QCOMPARE(cache.GetTemperature(0x05), 23.4f);
    // Values belong to the sensor address, not to the device. Binding 0x06 to 0x21 therefore also
    // takes the 23.4 away from 0x05, until the sensor reports again.
    cache.AddDeviceforHumiture(0x06, 0x21);
    QCOMPARE(cache.GetTemperature(0x05), 0.0f);
    QCOMPARE(cache.GetHumidity(0x06), 0.0f);
    SetHumitureList(reading(0x21, '+', 24, 0, 44, 0));
    cache.TakeReadings();
    // The earlier binding of 0x05 is still in place: one new report is enough, without binding it
    // again.
    QCOMPARE(cache.GetTemperature(0x05), 24.0f);
}

void SensorCacheTest::devicesSharingOneSensorReadTheSameValues()
{
    humiturecanthread cache;
    cache.AddDeviceforHumiture(0x05, 0x21);
    cache.AddDeviceforHumiture(0x06, 0x21);
    cache.AddDeviceforHumiture(0x07, 0x22);
    // The reports arrive in the opposite order of the bindings, so a match by position instead of
    // by address would swap the values.
    SetHumitureList(reading(0x22, '-', 1, 5, 80, 2));
    SetHumitureList(reading(0x21, '+', 19, 9, 35, 1));
    cache.TakeReadings();
    QCOMPARE(cache.GetTemperature(0x05), 19.9f);
    QCOMPARE(cache.GetTemperature(0x06), 19.9f);
    QCOMPARE(cache.GetHumidity(0x06), 35.1f);
    QCOMPARE(cache.GetTemperature(0x07), -1.5f);
    QCOMPARE(cache.GetHumidity(0x07), 80.2f);
}

void SensorCacheTest::readingsFromUnboundSensorsChangeNoBoundDevice()
{
    humiturecanthread cache;
    cache.AddDeviceforHumiture(0x05, 0x21);
    SetHumitureList(reading(0x21, '+', 20, 0, 50, 0));
    // The unbound sensor reports last, so its 99.9 would replace the 20.0 if the address were
    // ignored. Its entry still has to leave the list.
    SetHumitureList(reading(0x40, '+', 99, 9, 99, 9));
    cache.TakeReadings();
    QCOMPARE(cache.GetTemperature(0x05), 20.0f);
    QCOMPARE(cache.GetHumidity(0x05), 50.0f);
    QVERIFY(!ReadHumitureListFirst().has_value());
}

KELVARA_TEST_MAIN(SensorCacheTest)
#include "tst_sensorcache.moc"
