#ifndef HUMITURECANTHREAD_H
#define HUMITURECANTHREAD_H

// Keeps the latest temperature and humidity of every sensor on the bus. The
// receive thread queues each sensor report in the shared sensor list; this
// thread drains the list once a second. Devices that have a sensor are bound
// to its bus address, and their readings are asked for by device id.

#include <QHash>
#include <QReadWriteLock>
#include <QSet>
#include <QThread>

struct t_humiture;

class humiturecanthread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kIdleMs = 1000;

    humiturecanthread();

    // Binds the device to the sensor address; that address reads 0 until
    // its next report.
    void AddDeviceforHumiture(uchar id, uchar addr);
    // Latest values of the sensor bound to the device, 0 before any report.
    float GetTemperature(uchar id);
    float GetHumidity(uchar id);
    // True once the sensor bound to the device has reported since it was
    // bound: until then its 0 is no reading.
    bool HasReading(uchar id);

    // Takes every reading waiting in the shared sensor list into the cache.
    void TakeReadings();

    // Values with one decimal as the sensor sends them: whole and tenths.
    static float Temperature(const t_humiture &reading);
    static float Humidity(const t_humiture &reading);

protected:
    void run() override;

private:
    QReadWriteLock mCacheLock;
    QHash<uchar, uchar> mSensorAddrMap;   // device id -> sensor address
    QHash<uchar, float> mTemperatureMap;  // sensor address -> degrees C
    QHash<uchar, float> mHumidityMap;     // sensor address -> percent
    QSet<uchar> mReportedSet;             // sensor addresses heard from since binding
};

#endif // HUMITURECANTHREAD_H
