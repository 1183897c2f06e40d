#ifndef SHAREPROVIDER_H
#define SHAREPROVIDER_H

// Process-wide state of the device layer. Every item is reached only through
// these functions; where several threads touch an item its lock lives inside
// the functions, so callers never lock. All these locks are leaf locks.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One sensor reading as it came off the bus.
struct t_humiture
{
    uchar id = 0;       // bus address of the sensor
    uchar sign = 0;     // '-' means the temperature is negative
    uchar tempInt = 0;  // whole degrees
    uchar tempDec = 0;  // tenths of a degree
    uchar humiInt = 0;  // whole percent
    uchar humiDec = 0;  // tenths of a percent
};

// Relay table: bit n of a board's byte is relay n+1 (1 = on).
int setrelaymapdata(uchar id, uchar value, uchar mask);
int getrelaymapdata(uchar id, uchar mask);

// Season and the panel's own bus address; 0 is refused for both.
uchar getSenceSeason();
int setSenceSeason(uchar season);
uchar getPannelDeviceID();
int setPannelDeviceID(uchar id);

// Reserve byte of the last relay status frame that carried a nonzero one,
// keyed by board address * 256 + relay mask.
int setComReserveByte(int key, uchar value);
int getComReserveByte(int key);

// Whether Modbus items and bus sensors exist in the configuration.
void setHadModbus(bool had);
bool getHadModbus();
void setHadCanHumiture(bool had);
bool getHadCanHumiture();

// Sensor readings waiting for the sensor cache, oldest first.
void onHumitureChanged(uchar id, uchar sign, uchar tempInt, uchar tempDec, uchar humiInt,
                       uchar humiDec);
int SetHumitureList(const t_humiture &reading);
std::optional<t_humiture> ReadHumitureListFirst();
int DelHumitureListFirst();

// Air-conditioner automatic mode: running flag and control mode (4 cool, 5 heat).
int AddArcAutoDevice(uchar id, bool running);
int SetArcAutoRunning(uchar id, bool running);
bool GetArcAutoRunning(uchar id);
QList<uchar> GetArcAutoDevid();
int AddArcCtrlModel(uchar id, uchar model);
int SetArcCtrlModel(uchar id, uchar model);
uchar GetArcCtrlModel(uchar id);

// The current item: the scene most recently started or the device item most
// recently set through the registry.
QString getCurSceneItemID();
void setCurSceneItemID(const QString &itemid);

#endif // SHAREPROVIDER_H
