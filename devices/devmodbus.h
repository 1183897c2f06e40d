#ifndef DEVMODBUS_H
#define DEVMODBUS_H

// One item that stands for a register of a Modbus slave behind a gateway
// board on the bus. A switch item (kinds 41, 42) writes a configured value
// when switched on and shows on or off from the value a polled register
// returns; a value item (kind 43) shows a polled register value. Every
// configuration row describes one register access: the item writes with the
// first write entry, the poll reads with the first read entry, and replies
// are matched against the entries.

#include <QList>
#include <QObject>
#include <QString>

class comManager;

// One register access.
struct t_modbusctrl
{
    static constexpr uchar kWrite = 1;
    static constexpr uchar kRead = 2;
    // A type that is no number: never sent, still matched against replies.
    static constexpr uchar kUnknown = 10;

    uchar port = 0;     // gateway port; 0 sends the 12-byte frame, others the 13-byte one
    uchar ctrltype = 0; // kWrite, kRead, ...
    uchar relay = 0;    // bus address of the gateway board
    uchar cmd = 0;      // frame type of the command and of its reply
    uchar modbusaddr = 0;
    uchar modbusreg[2] = {};
    uchar modbusdata[2] = {};
    int modbusstatu = -1; // reply value that means "on" for a switch item; -1 none
    int datatype = 0;     // 1: scale the value by decimallen places
    int decimallen = 0;   // 0 to 4
};

class devModbus : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSwitchKind = 41;
    static constexpr int kSwitchKind2 = 42;
    static constexpr int kValueKind = 43;
    static constexpr int kMaxDecimals = 4;

    devModbus();

    // Reads a row's private data: ten items, by position.
    static t_modbusctrl ParseModbusRow(const QString &privdata);

    int SetDeviceAttr(const QString &name, uchar id, const QString &location);
    int SetDeviceCtrl(int attr, const QString &itemid, const QString &gid, const QString &privdata);
    // The item has one state and one value, whatever item id is asked for.
    int GetItemStatus(const QString &) const { return modbus_cur_status; }
    float GetItemVal(const QString &) const { return modbus_val; }
    QString GetItemGroupID(const QString &) const { return gid; }
    int SetGroupItemStatus(const QString &itemid, int state);
    int SetItemStatus(const QString &itemid, int state);
    int SetModbusWrite(int state, int delay, bool rec);
    int SetModbusRead(int a, int delay, bool rec);
    void onCheckModbusStatusChanged(uchar target, uchar relayid, uchar port, uchar rectype,
                                    uchar addr, uchar reg0, uchar reg1, uchar hi, uchar lo);
    // Modbus items take no part in scenes.
    int DevSceneCtrl(const QString &, int) { return -1; }
    int DevSceneStatus(const QString &) const { return 2; }

private:
    // The first entry of this type, or null.
    const t_modbusctrl *firstEntry(uchar ctrltype) const;
    void queueFrame(const t_modbusctrl &entry, int delay);

    uchar mId = 0;
    QString mName;
    QString mLocation;
    uchar mPannelID;
    QList<t_modbusctrl> modbusctrls;
    QString itemid;
    QString gid;
    int attr = 0;
    int modbus_cur_status = 0;
    int modbus_prev_status = 0;
    float modbus_val = 0;
    comManager *mComManager;
    QString mLastItemID;
};

#endif // DEVMODBUS_H
