#include "devices/humiturecanthread.h"

#include "devices/shareprovider.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <cstdio>

namespace {
// Whole and tenths as one single-precision value. One division of the exact
// count of tenths gives the float nearest to the decimal the sensor meant, so
// a reader that scales by 10 in single precision gets the tenths back
// (4.1 gives 41, 19.9 gives 199).
float tenths(uchar whole, uchar tenth)
{
    return float(int(whole) * 10 + int(tenth)) / 10.0f;
}
} // namespace

humiturecanthread::humiturecanthread()
    : QThread(nullptr)
{
}

float humiturecanthread::Temperature(const t_humiture &reading)
{
    const float value = tenths(reading.tempInt, reading.tempDec);
    return reading.sign == '-' ? -value : value;
}

float humiturecanthread::Humidity(const t_humiture &reading)
{
    return tenths(reading.humiInt, reading.humiDec);
}

void humiturecanthread::AddDeviceforHumiture(uchar id, uchar addr)
{
    QWriteLocker locker(&mCacheLock);
    mSensorAddrMap.insert(id, addr);
    mTemperatureMap.insert(addr, 0);
    mHumidityMap.insert(addr, 0);
    mReportedSet.remove(addr);
}

float humiturecanthread::GetTemperature(uchar id)
{
    QReadLocker locker(&mCacheLock);
    return mTemperatureMap.value(mSensorAddrMap.value(id, 0), 0);
}

float humiturecanthread::GetHumidity(uchar id)
{
    QReadLocker locker(&mCacheLock);
    return mHumidityMap.value(mSensorAddrMap.value(id, 0), 0);
}

bool humiturecanthread::HasReading(uchar id)
{
    QReadLocker locker(&mCacheLock);
    const auto bound = mSensorAddrMap.constFind(id);
    return bound != mSensorAddrMap.constEnd() && mReportedSet.contains(bound.value());
}

void humiturecanthread::TakeReadings()
{
    // The list's lock is released before the cache's is taken.
    while (const std::optional<t_humiture> reading = ReadHumitureListFirst()) {
        const float humidity = Humidity(*reading);
        const float temperature = Temperature(*reading);
        printf("humiturecanthread humi:%f\n", double(humidity));
        fflush(stdout);
        {
            QWriteLocker locker(&mCacheLock);
            mTemperatureMap.insert(reading->id, temperature);
            mHumidityMap.insert(reading->id, humidity);
            mReportedSet.insert(reading->id);
        }
        DelHumitureListFirst();
    }
}

void humiturecanthread::run()
{
    for (;;) {
        TakeReadings();
        msleep(kIdleMs);
    }
}
