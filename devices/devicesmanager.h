#ifndef DEVICESMANAGER_H
#define DEVICESMANAGER_H

// The one registry of everything the panel can switch: it collects the
// configuration rows, creates the devices and scenes, carries item get and
// set (scene first, then device) with the exclusion rule of groups, and fans
// bus replies out to the devices and scenes.

#include <QHash>
#include <QList>
#include <QRecursiveMutex>
#include <QString>

class arcautorunningthread;
class device;
class humiturecanthread;
class scene;

// Serialises the registry, every device object and every scene object. Every
// other lock of the device layer is a leaf lock taken inside it.
extern QRecursiveMutex &devices_lock;

// One bus sensor row.
struct t_tempture
{
    uchar id = 0;   // the device the sensor belongs to
    uchar type = 0; // 0: bus temperature and humidity sensor
    QString addr;   // bus address as hexadecimal text
    int datatype = 0;
    int decimallen = 0;
};

// One item of a device.
struct t_devicesctrl
{
    QString itemid;
    QString gid; // group id, may be empty
    int attr = 0;
    QString privdata;
};

struct t_devices
{
    QString name;
    uchar id = 0;
    QString location;
    int type = 0;
    QList<t_devicesctrl> ctrls;
    device *pdevice = nullptr;
};

// One step of a scene; device id 0xFF is the broadcast all-off step.
struct t_scenedevices
{
    QString index;
    uchar deviceid = 0;
    QString action;
    int delay = 0;
};

struct t_sceneseason
{
    int season = 0;
    QList<t_scenedevices> actions;
};

struct t_scenes
{
    QString name;
    QString itemid;
    QString gid;
    QList<t_sceneseason> seasons;
    scene *pscene = nullptr;
};

struct t_groupship
{
    QString itemid;
    int rtype = 0;
    int rctrl = 0;
};

struct t_group
{
    QString gid;
    QString name;
    int gtype = 0; // 1: switching one member on shows the others off
    QList<t_groupship> members;
};

class devicesManager
{
public:
    static constexpr int kDefaultAutoTemperature = 24;

    static devicesManager *GetInstance();

    // Building, once at start-up.
    void InitHumitureData(uchar id, int type, const QString &addr, int datatype, int decimallen);
    void InitDevicesData(const QString &name, uchar id, const QString &location, int type,
                         const QString &itemid, const QString &gid, int attr,
                         const QString &privdata);
    void InitSceneData(const QString &name, const QString &itemid, const QString &gid, int season,
                       const QString &index, uchar deviceid, const QString &action, int delay);
    void InitGroupData(const QString &gid, const QString &name, int gtype, const QString &itemid,
                       int rtype, int rctrl);
    void CreateHumiture();
    void CreateAllDevices();
    void CreateAllScene();

    // Operating.
    int GetItemState(const QString &itemid);
    void SetItemState(const QString &itemid, int state);
    // Readings of the bus sensor bound to the device (hexadecimal id text).
    float GetTemperature(const QString &devid);
    float GetHumidity(const QString &devid);
    // True when the device has a bus sensor that has reported: without one
    // the readings above are 0 without meaning a temperature.
    bool HasTemperature(const QString &devid);
    float GetModbusVal(const QString &itemid);
    int GetModbusDeviceSize();
    device *GetModbusDeviceByIndex(int i);
    int SetAutoTempture(const QString &devid, int temperature);
    int GetAutoTempture(uchar id);
    int SetArcAutoCtrl(uchar id, uchar ctrl, int on);
    int GetArcAutoCtrl(uchar id);
    // Time between two passes of the automatic-mode thread; taken by the
    // thread when it is created and passed on to it afterwards.
    void SetArcAutoPeriod(int ms);
    void onCheckStatusChanged(uchar target, uchar relayid, uchar val, uchar mark, uchar reserve);
    void onCheckModbusStatusChanged(uchar target, uchar relayid, uchar port, uchar rectype,
                                    uchar r0, uchar r1, uchar r2, uchar r3, uchar r4);

    // The device registered under this id, the scene of this item id (null
    // when there is none). Callers hold devices_lock while they use them.
    device *GetDeviceById(uchar id);
    scene *GetSceneByItem(const QString &itemid);

private:
    devicesManager();
    void CreateDevice(t_devices &record);
    void CreateScene(t_scenes &record);
    // Shows the other members of every exclusive group with this group id as
    // off; isScene picks which members count.
    void ExcludeGroupMembers(const QString &gid, const QString &itemid, bool isScene);
    // A reading of the sensor bound to the device, 0 without one.
    float SensorValue(const QString &devid, float (humiturecanthread::*get)(uchar));

    static devicesManager *m_DevManager;

    QList<t_tempture> mHumitureData;
    QList<t_devices> mDevicesData;
    QList<t_scenes> mSceneData;
    QList<t_group> mGroupData;
    QHash<QString, device *> mItemDeviceMap;
    QHash<QString, scene *> mItemSceneMap;
    QHash<uchar, device *> mIdDeviceMap;
    QList<device *> mModbusDevices;
    QHash<uchar, bool> mCanSensorMap;
    humiturecanthread *mHumitureThread = nullptr;
    QHash<uchar, int> mAutoTempMap;
    arcautorunningthread *mArcAutoThread = nullptr;
    int mArcAutoPeriodMs;

    bool mHumitureCreated = false;
    bool mDevicesCreated = false;
    bool mScenesCreated = false;
};

#endif // DEVICESMANAGER_H
