/*
 * Holds the configured devices, scenes, groups and sensors and routes panel commands and bus
 * status to them. The Init methods first collect configuration rows, then the Create methods build
 * the objects once and fill the lookup maps. CreateAllDevices has to run before CreateAllScene,
 * because scene steps take their device pointers from the map it fills. Bus threads and the panel
 * share this state under devices_lock, which is recursive, so a thread that holds it can enter
 * again. CreateDevice, CreateScene and ExcludeGroupMembers take no lock and rely on their callers
 * for it.
 */
#include "devices/devicesmanager.h"

#include "base/logtext.h"
#include "devices/arcautorunningthread.h"
#include "devices/device.h"
#include "devices/humiturecanthread.h"
#include "devices/scene.h"
#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

// Never freed: the bus threads may hold it while the process ends.
QRecursiveMutex &devices_lock = *new QRecursiveMutex;

devicesManager *devicesManager::m_DevManager = nullptr;

devicesManager::devicesManager()
    : mArcAutoPeriodMs(arcautorunningthread::kDefaultPeriodMs)
{
}

devicesManager *devicesManager::GetInstance()
{
    // First created by the panel core on the GUI thread, before any thread
    // of the device layer exists.
    if (m_DevManager == nullptr)
        m_DevManager = new devicesManager;
    return m_DevManager;
}

// Only stores the row. CreateHumiture reads the rows in its single run, so a row added later gets
// no sensor.
void devicesManager::InitHumitureData(uchar id, int type, const QString &addr, int datatype,
                                      int decimallen)
{
    QMutexLocker locker(&devices_lock);
    t_tempture row;
    row.id = id;
    row.type = uchar(type);
    row.addr = addr;
    row.datatype = datatype;
    row.decimallen = decimallen;
    mHumitureData.append(row);
}

// Each call brings one item, and calls with the same device id are merged into one record. Two
// rows for id 5 with items a and b give one device with two ctrls. Name, location and type come
// from the first row; later rows add only their item.
void devicesManager::InitDevicesData(const QString &name, uchar id, const QString &location,
                                     int type, const QString &itemid, const QString &gid,
                                     int attr, const QString &privdata)
{
    QMutexLocker locker(&devices_lock);
    t_devicesctrl ctrl;
    ctrl.itemid = itemid;
    ctrl.gid = gid;
    ctrl.attr = attr;
    ctrl.privdata = privdata;
    for (t_devices &record : mDevicesData) {
        if (record.id == id) {
            record.ctrls.append(ctrl);
            return;
        }
    }
    t_devices record;
    record.name = name;
    record.id = id;
    record.location = location;
    record.type = type;
    record.ctrls.append(ctrl);
    mDevicesData.append(record);
}

// Groups flat rows by scene item and then by season. Three rows for one item, two of season 1 and
// one of season 2, give one scene with two season entries holding two steps and one. Appending
// keeps the steps in the order of the calls, and the scene's name and group id come from its first
// row.
void devicesManager::InitSceneData(const QString &name, const QString &itemid, const QString &gid,
                                   int season, const QString &index, uchar deviceid,
                                   const QString &action, int delay)
{
    QMutexLocker locker(&devices_lock);
    t_scenedevices step;
    step.index = index;
    step.deviceid = deviceid;
    step.action = action;
    step.delay = delay;
    for (t_scenes &record : mSceneData) {
        if (record.itemid != itemid)
            continue;
        for (t_sceneseason &entry : record.seasons) {
            if (entry.season == season) {
                entry.actions.append(step);
                return;
            }
        }
        t_sceneseason entry;
        entry.season = season;
        entry.actions.append(step);
        record.seasons.append(entry);
        return;
    }
    t_sceneseason entry;
    entry.season = season;
    entry.actions.append(step);
    t_scenes record;
    record.name = name;
    record.itemid = itemid;
    record.gid = gid;
    record.seasons.append(entry);
    mSceneData.append(record);
}

// Each call adds one member; the name and gtype of a group are taken from its first row.
void devicesManager::InitGroupData(const QString &gid, const QString &name, int gtype,
                                   const QString &itemid, int rtype, int rctrl)
{
    QMutexLocker locker(&devices_lock);
    t_groupship member;
    member.itemid = itemid;
    member.rtype = rtype;
    member.rctrl = rctrl;
    for (t_group &group : mGroupData) {
        if (group.gid == gid) {
            group.members.append(member);
            return;
        }
    }
    t_group group;
    group.gid = gid;
    group.name = name;
    group.gtype = gtype;
    group.members.append(member);
    mGroupData.append(group);
}

void devicesManager::CreateHumiture()
{
    QMutexLocker locker(&devices_lock);
    // A second run would make a second sensor cache.
    if (mHumitureCreated) {
        qDebug() << "CreateHumiture: sensors already created";
        return;
    }
    mHumitureCreated = true;
    for (const t_tempture &row : mHumitureData) {
        // Only rows of type 0 get a sensor here, and the thread is made at the first of them, so a
        // configuration without such rows starts no thread.
        if (row.type != 0)
            continue;
        if (mHumitureThread == nullptr) {
            mHumitureThread = new humiturecanthread;
            setHadCanHumiture(true);
        }
        mHumitureThread->AddDeviceforHumiture(row.id, FirstHexByte(row.addr));
        // The key is the row id, while SensorValue searches with the byte that FirstHexByte makes
        // from its text id. The two must agree for a reading to be found.
        mCanSensorMap.insert(row.id, true);
    }
    // The start waits until the loop is done, so the thread begins with the full sensor list.
    if (mHumitureThread)
        mHumitureThread->start();
}

void devicesManager::CreateAllDevices()
{
    QMutexLocker locker(&devices_lock);
    // A second run would make second device objects for the same devices.
    if (mDevicesCreated) {
        qDebug() << "CreateAllDevices: devices already created";
        return;
    }
    mDevicesCreated = true;
    for (t_devices &record : mDevicesData)
        CreateDevice(record);
    // Started after the loop, when the devices are already in the maps.
    if (mArcAutoThread)
        mArcAutoThread->start();
}

// Takes the record by reference because it stores the new object in it, where the bus status loop
// finds it. The caller holds devices_lock.
void devicesManager::CreateDevice(t_devices &record)
{
    device *dev = new device(record.type);
    record.pdevice = dev;
    // A device that refuses its attributes, such as one with a type code without a class, stays in
    // its record but enters no map. Items and scene steps therefore do not find it.
    if (dev->SetDeviceAttr(record.name, record.id, record.location) != 0)
        return;

    mIdDeviceMap.insert(record.id, dev);
    if (record.type == device::TypeAirCondi) {
        // This insert replaces a temperature that SetAutoTempture stored for the same id before
        // the devices were created.
        mAutoTempMap.insert(record.id, kDefaultAutoTemperature);
        AddArcAutoDevice(record.id, false);
        AddArcCtrlModel(record.id, 4);
        // All air conditioners share one thread. It takes the period kept in mArcAutoPeriodMs, so
        // a period set before the thread existed is not lost.
        if (mArcAutoThread == nullptr) {
            mArcAutoThread = new arcautorunningthread;
            mArcAutoThread->setPeriodMs(mArcAutoPeriodMs);
        }
    } else if (record.type == device::TypeModbus) {
        mModbusDevices.append(dev);
        setHadModbus(true);
    }
    for (const t_devicesctrl &ctrl : record.ctrls) {
        dev->SetDeviceCtrl(ctrl.attr, ctrl.itemid, ctrl.gid, ctrl.privdata);
        // An insert replaces an earlier entry, so an item id used by two devices leads to the one
        // created last.
        mItemDeviceMap.insert(ctrl.itemid, dev);
    }
}

void devicesManager::CreateAllScene()
{
    QMutexLocker locker(&devices_lock);
    if (mScenesCreated) {
        qDebug() << "CreateAllScene: scenes already created";
        return;
    }
    mScenesCreated = true;
    for (t_scenes &record : mSceneData)
        CreateScene(record);
}

// Needs mIdDeviceMap filled. A step whose device id is not in the map is still added to the scene,
// with a null device pointer.
void devicesManager::CreateScene(t_scenes &record)
{
    scene *sc = new scene;
    record.pscene = sc;
    sc->SetSceneAttr(record.name, record.itemid, record.gid);
    mItemSceneMap.insert(record.itemid, sc);
    for (const t_sceneseason &entry : record.seasons) {
        for (const t_scenedevices &step : entry.actions) {
            sc->SetSceneCtrl(entry.season, step.index, step.deviceid, step.action, step.delay,
                             mIdDeviceMap.value(step.deviceid, nullptr));
        }
    }
}

int devicesManager::GetItemState(const QString &itemid)
{
    QMutexLocker locker(&devices_lock);
    // Scenes are searched before devices, so a scene wins if both carry the same item id. An id
    // found in neither map gives -1.
    if (scene *sc = mItemSceneMap.value(itemid, nullptr))
        return sc->GetItemStatus(itemid);
    if (device *dev = mItemDeviceMap.value(itemid, nullptr))
        return dev->GetItemStatus(itemid);
    return -1;
}

// Sets the other members of a group of gtype 1 to 0. If b is switched on in a group of a, b and c,
// then a and c are set and b is skipped. Members are looked up only among scenes or only among
// devices, as isScene says, so a scene never changes a device member here. The caller holds
// devices_lock.
void devicesManager::ExcludeGroupMembers(const QString &gid, const QString &itemid, bool isScene)
{
    // An empty group id means the item belongs to no group.
    if (gid.isEmpty())
        return;
    for (const t_group &group : mGroupData) {
        if (group.gid != gid || group.gtype != 1)
            continue;
        for (const t_groupship &member : group.members) {
            if (member.itemid == itemid)
                continue;
            if (isScene) {
                if (scene *other = mItemSceneMap.value(member.itemid, nullptr))
                    other->SetGroupItemStatus(member.itemid, 0);
            } else if (device *other = mItemDeviceMap.value(member.itemid, nullptr)) {
                other->SetGroupItemStatus(member.itemid, 0);
            }
        }
    }
}

// Switching a scene on clears the other scenes of its group, while state 0 leaves them alone. For
// devices the group step is limited to Modbus items.
void devicesManager::SetItemState(const QString &itemid, int state)
{
    QMutexLocker locker(&devices_lock);
    if (scene *sc = mItemSceneMap.value(itemid, nullptr)) {
        sc->SetItemStatus(itemid, state);
        if (state == 1)
            ExcludeGroupMembers(sc->GetGroupID(), itemid, true);
        return;
    }
    if (device *dev = mItemDeviceMap.value(itemid, nullptr)) {
        const int result = dev->SetItemStatus(itemid, state);
        // Runs whatever the result was, so a refused command also changes the current item.
        setCurSceneItemID(itemid);
        // Only a switch-on that was carried out shows the other members off.
        if (state == 1 && result == 0 && dev->GetType() == device::TypeModbus)
            ExcludeGroupMembers(dev->GetItemGroupID(itemid), itemid, false);
        return;
    }
    qDebug() << "SetItemState type err." << logText(itemid);
}

// Shared body of the temperature and humidity getters, which pass the reader to call as a member
// function pointer. An unknown sensor gives 0, which is also a possible reading.
float devicesManager::SensorValue(const QString &devid, float (humiturecanthread::*get)(uchar))
{
    QMutexLocker locker(&devices_lock);
    const uchar id = FirstHexByte(devid);
    if (mHumitureThread == nullptr || !mCanSensorMap.contains(id))
        return 0;
    return (mHumitureThread->*get)(id);
}

float devicesManager::GetTemperature(const QString &devid)
{
    return SensorValue(devid, &humiturecanthread::GetTemperature);
}

float devicesManager::GetHumidity(const QString &devid)
{
    return SensorValue(devid, &humiturecanthread::GetHumidity);
}

// Lets a caller tell a real temperature of 0 from the 0 that GetTemperature returns for an unknown
// sensor.
bool devicesManager::HasTemperature(const QString &devid)
{
    QMutexLocker locker(&devices_lock);
    const uchar id = FirstHexByte(devid);
    return mHumitureThread != nullptr && mCanSensorMap.contains(id)
        && mHumitureThread->HasReading(id);
}

float devicesManager::GetModbusVal(const QString &itemid)
{
    QMutexLocker locker(&devices_lock);
    // An unknown item and an item of a device that is not Modbus both give 0.
    if (device *dev = mItemDeviceMap.value(itemid, nullptr))
        return dev->GetModbusVal(itemid);
    return 0;
}

int devicesManager::GetModbusDeviceSize()
{
    QMutexLocker locker(&devices_lock);
    return mModbusDevices.size();
}

device *devicesManager::GetModbusDeviceByIndex(int i)
{
    QMutexLocker locker(&devices_lock);
    // The size and the device are fetched under separate locks, so the index is checked again
    // here. The list grows only in CreateDevice and keeps the order of the configured devices.
    if (i < 0 || i >= mModbusDevices.size())
        return nullptr;
    return mModbusDevices.at(i);
}

// The id is not checked against the devices; a value for an id without a device is simply kept.
int devicesManager::SetAutoTempture(const QString &devid, int temperature)
{
    QMutexLocker locker(&devices_lock);
    mAutoTempMap.insert(FirstHexByte(devid), temperature);
    return 0;
}

int devicesManager::GetAutoTempture(uchar id)
{
    QMutexLocker locker(&devices_lock);
    return mAutoTempMap.value(id, kDefaultAutoTemperature);
}

void devicesManager::SetArcAutoPeriod(int ms)
{
    QMutexLocker locker(&devices_lock);
    // Kept as well as passed on, because the thread exists only once an air conditioner has been
    // created.
    mArcAutoPeriodMs = ms;
    if (mArcAutoThread)
        mArcAutoThread->setPeriodMs(ms);
}

int devicesManager::SetArcAutoCtrl(uchar id, uchar ctrl, int on)
{
    QMutexLocker locker(&devices_lock);
    device *dev = mIdDeviceMap.value(id, nullptr);
    // Only an unknown id gives -1 at this level; a device that is not an air conditioner answers
    // 0.
    if (dev == nullptr) {
        qDebug() << "SetArcAutoCtrl type err." << id;
        return -1;
    }
    return dev->SetArcAutoCtrl(ctrl, on);
}

int devicesManager::GetArcAutoCtrl(uchar id)
{
    QMutexLocker locker(&devices_lock);
    device *dev = mIdDeviceMap.value(id, nullptr);
    // A missing device reads as 0, the same answer as from a device of another type.
    if (dev == nullptr) {
        qDebug() << "SetArcAutoCtrl type err." << id;
        return 0;
    }
    return dev->GetArcAutoCtrl();
}

void devicesManager::onCheckStatusChanged(uchar target, uchar relayid, uchar val, uchar mark,
                                          uchar reserve)
{
    QMutexLocker locker(&devices_lock);
    qDebug() << "devicesManager::onCheckStatusChanged at thread: " << QThread::currentThread();
    // The frame goes to each created device, and the relay id is passed along so that the device
    // can match it. Records without an object are skipped. Scenes follow after the devices, so a
    // scene that asks a device for its status during this call meets the updated one.
    for (const t_devices &record : mDevicesData) {
        if (record.pdevice)
            record.pdevice->onCheckStatusChanged(target, relayid, val, mark, reserve);
    }
    for (const t_scenes &record : mSceneData) {
        if (record.pscene)
            record.pscene->onCheckStatusChanged(target, relayid);
    }
}

void devicesManager::onCheckModbusStatusChanged(uchar target, uchar relayid, uchar port,
                                                uchar rectype, uchar r0, uchar r1, uchar r2,
                                                uchar r3, uchar r4)
{
    QMutexLocker locker(&devices_lock);
    qDebug() << "devicesManager::onCheckModbusStatusChanged at thread: "
             << QThread::currentThread();
    // Only Modbus devices get these replies. The bytes r0 to r4 become addr, reg0, reg1, hi and lo
    // in the device call, so their order matters.
    for (device *dev : mModbusDevices)
        dev->onCheckModbusStatusChanged(target, relayid, port, rectype, r0, r1, r2, r3, r4);
}

// The lock covers only the lookup and is released before the caller uses the pointer. An unknown
// id gives null.
device *devicesManager::GetDeviceById(uchar id)
{
    QMutexLocker locker(&devices_lock);
    return mIdDeviceMap.value(id, nullptr);
}

// Gives null for an item that is not a scene, including the items of devices.
scene *devicesManager::GetSceneByItem(const QString &itemid)
{
    QMutexLocker locker(&devices_lock);
    return mItemSceneMap.value(itemid, nullptr);
}
