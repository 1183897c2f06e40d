/*
 * Creates the device class object that a type code selects and forwards operations to it. The
 * device classes share no base with these operations, so dispatch casts the stored QObject pointer
 * back to the concrete class by mType. That cast is valid only while the constructor's switch and
 * the one in dispatch pair the same code with the same class. Operations that only Modbus or air
 * conditioner objects have go past dispatch and check the type themselves.
 */
#include "devices/device.h"

#include "devices/devcaircondi.h"
#include "devices/devdircurtain.h"
#include "devices/devdoubletickcurtain.h"
#include "devices/devlight.h"
#include "devices/devmodbus.h"
#include "devices/devtickcurtain.h"

#include <QDebug>

#include <type_traits>

// The callers pass generic lambdas, which are compiled once for each class listed here, so a class
// added to the switch needs a matching method for each of them. R comes from the fallback: -1
// makes the result an int, QString() makes it a string.
template <typename Fn, typename R>
R device::dispatch(Fn &&fn, R fallback)
{
    switch (mType) {
    case TypeLight:
        return fn(static_cast<devLight *>(mDevice));
    case TypeAirCondi:
        return fn(static_cast<devCAirCondi *>(mDevice));
    case TypeDirCurtain:
        return fn(static_cast<devDirCurtain *>(mDevice));
    case TypeModbus:
        return fn(static_cast<devModbus *>(mDevice));
    case TypeTickCurtain:
        return fn(static_cast<devTickCurtain *>(mDevice));
    case TypeDoubleTickCurtain:
        return fn(static_cast<devDoubleTickCurtain *>(mDevice));
    default:
        return fallback;
    }
}

device::device(int type)
    : QObject(nullptr)
    , mType(type)
{
    qDebug() << "Device.cpp " << type;
    switch (type) {
    case TypeLight:
        qDebug() << "create light ";
        mDevice = new devLight;
        break;
    case TypeAirCondi:
        qDebug() << "create CAirCondi ";
        mDevice = new devCAirCondi;
        break;
    case TypeDirCurtain:
        qDebug() << "create DirCurtain ";
        mDevice = new devDirCurtain;
        break;
    case TypeModbus:
        qDebug() << "create Modbus ";
        mDevice = new devModbus;
        break;
    case TypeTickCurtain:
        qDebug() << "create TickCurtain ";
        mDevice = new devTickCurtain;
        break;
    case TypeDoubleTickCurtain:
        qDebug() << "create DoubleTickCurtain ";
        mDevice = new devDoubleTickCurtain;
        break;
    default:
        qDebug() << "create default ";
        break;
    }
    // Qt deletes a child with its parent, so the object lives as long as this device. For an
    // unknown type code mDevice stays null, and dispatch answers with the fallback without
    // touching it.
    if (mDevice)
        mDevice->setParent(this);
}

int device::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    // The -1 for a type code without a class tells devicesManager::CreateDevice to leave the
    // device out of its lookup maps.
    return dispatch([&](auto *d) { return d->SetDeviceAttr(name, id, location); }, -1);
}

int device::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                          const QString &privdata)
{
    return dispatch([&](auto *d) { return d->SetDeviceCtrl(attr, itemid, gid, privdata); }, 0);
}

int device::GetItemStatus(const QString &itemid)
{
    return dispatch([&](auto *d) { return d->GetItemStatus(itemid); }, -1);
}

int device::SetItemStatus(const QString &itemid, int state)
{
    return dispatch([&](auto *d) { return d->SetItemStatus(itemid, state); }, -1);
}

QString device::GetItemGroupID(const QString &itemid)
{
    return dispatch([&](auto *d) { return d->GetItemGroupID(itemid); }, QString());
}

int device::SetGroupItemStatus(const QString &itemid, int state)
{
    qDebug() << "SetGroupItemStatus:" << itemid;
    return dispatch([&](auto *d) { return d->SetGroupItemStatus(itemid, state); }, -1);
}

int device::DevSceneCtrl(const QString &action, int delay)
{
    qDebug() << "DevSceneCtrl" << mType << "+" << action;
    // The step is queued or refused by the class; the scene goes on either way.
    return dispatch([&](auto *d) { d->DevSceneCtrl(action, delay); return 0; }, -1);
}

int device::DevSceneStatus(const QString &action)
{
    return dispatch([&](auto *d) { return d->DevSceneStatus(action); }, 2);
}

int device::onCheckStatusChanged(uchar, uchar relayid, uchar val, uchar mark, uchar reserve)
{
    // Modbus items answer through their own replies, never relay frames.
    return dispatch([&](auto *d) {
        // The test has to be made at compile time: with a plain if, the call below would also have
        // to compile for devModbus.
        if constexpr (std::is_same_v<decltype(d), devModbus *>) {
            return -1;
        } else {
            d->onCheckStatusChanged(relayid, val, mark, reserve);
            return 0;
        }
    }, -1);
}

// A null result is how the Modbus operations below recognise another device type.
devModbus *device::modbus() const
{
    return mType == TypeModbus ? static_cast<devModbus *>(mDevice) : nullptr;
}

int device::onCheckModbusStatusChanged(uchar target, uchar relayid, uchar port, uchar rectype,
                                       uchar addr, uchar reg0, uchar reg1, uchar hi, uchar lo)
{
    devModbus *d = modbus();
    if (d == nullptr)
        return -1;
    d->onCheckModbusStatusChanged(target, relayid, port, rectype, addr, reg0, reg1, hi, lo);
    return 0;
}

int device::SetModbusRead(int a, int delay, bool rec)
{
    devModbus *d = modbus();
    return d ? d->SetModbusRead(a, delay, rec) : -1;
}

float device::GetModbusVal(const QString &itemid)
{
    devModbus *d = modbus();
    // Other device types also give 0, so the value alone does not tell a missing Modbus item from
    // a reading of 0.
    return d ? d->GetItemVal(itemid) : 0;
}

int device::SetArcAutoCtrl(uchar code, int on)
{
    // Other types answer 0 here, not the -1 that the dispatched setters use.
    if (mType != TypeAirCondi)
        return 0;
    return static_cast<devCAirCondi *>(mDevice)->SetArcAutoCtrl(code, on);
}

int device::GetArcAutoCtrl()
{
    if (mType != TypeAirCondi)
        return 0;
    return static_cast<devCAirCondi *>(mDevice)->GetArcAutoCtrl();
}

