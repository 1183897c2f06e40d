#ifndef DEVICE_H
#define DEVICE_H

// One configured device: keeps its type code and description and passes
// every operation on to the one object of the device class that the type
// code selects. The device classes share method names but no base class.

#include <QObject>
#include <QString>

class devModbus;

class device : public QObject
{
    Q_OBJECT
public:
    // Device type codes.
    enum Type {
        TypeLight = 1,
        TypeAirCondi = 2,
        TypeDirCurtain = 3,
        TypeModbus = 4,
        TypeTickCurtain = 5,
        TypeDoubleTickCurtain = 6,
    };

    explicit device(int type);

    int GetType() const { return mType; }
    QString GetName() const { return mName; }
    QString GetLocation() const { return mLocation; }

    int SetDeviceAttr(const QString &name, uchar id, const QString &location);
    int SetDeviceCtrl(int attr, const QString &itemid, const QString &gid, const QString &privdata);
    int GetItemStatus(const QString &itemid);
    int SetItemStatus(const QString &itemid, int state);
    QString GetItemGroupID(const QString &itemid);
    int SetGroupItemStatus(const QString &itemid, int state);
    int DevSceneCtrl(const QString &action, int delay);
    int DevSceneStatus(const QString &action);
    int onCheckStatusChanged(uchar target, uchar relayid, uchar val, uchar mark, uchar reserve);
    int onCheckModbusStatusChanged(uchar target, uchar relayid, uchar port, uchar rectype,
                                   uchar addr, uchar reg0, uchar reg1, uchar hi, uchar lo);
    int SetModbusRead(int a, int delay, bool rec);
    float GetModbusVal(const QString &itemid);
    int SetArcAutoCtrl(uchar code, int on);
    int GetArcAutoCtrl();

    // The device class object (null for a type code without a class).
    QObject *object() const { return mDevice; }

private:
    // Calls fn with the device class object of the common operation set, or
    // answers fallback for a type code without a class.
    template <typename Fn, typename R>
    R dispatch(Fn &&fn, R fallback);
    // The Modbus item, for the operations only it has (null for other types).
    devModbus *modbus() const;

    int mType;
    uchar mId = 0;
    QString mName;
    QString mLocation;
    QObject *mDevice = nullptr;
};

#endif // DEVICE_H
