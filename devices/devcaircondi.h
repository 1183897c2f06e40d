#ifndef DEVCAIRCONDI_H
#define DEVCAIRCONDI_H

// A fan-coil air conditioner driven by five relays: three fan gears (at most
// one on) and the cool and heat valves. Seven items: gear 1, 2 and 3 (kinds
// 11 to 13), automatic mode (14), cool (15), heat (16) and power (17, state 1
// meaning switched off).
//
// Every item has a current and a remembered state. The remembered gear and
// valve are more than history: scene steps and automatic steps write them
// instead of the shown ones, power-off saves the shown states into them and
// power-on restores from them, and the status handler compares a reported
// gear with the remembered one to tell an automatic change from a manual one.

#include "devices/relayslot.h"

#include <QObject>
#include <QString>
#include <QTimer>

class comManager;
struct t_gearframes;

// One item of the unit; the two items without a relay keep an empty slot.
struct t_arcitem
{
    QString itemid;
    QString gid;
    int cur_status = 0;
    int prev_status = 0; // the remembered state
    t_relayslot slot;
};

class devCAirCondi : public QObject
{
    Q_OBJECT
public:
    // Item kinds of the configuration rows.
    static constexpr int kKindSp1 = 11;
    static constexpr int kKindSp2 = 12;
    static constexpr int kKindSp3 = 13;
    static constexpr int kKindAuto = 14;
    static constexpr int kKindCool = 15;
    static constexpr int kKindHot = 16;
    static constexpr int kKindPower = 17;

    // Reserve codes of the valve frames; also the control modes.
    static constexpr uchar kCoolValve = 4;
    static constexpr uchar kHeatValve = 5;

    // Pause after each frame of the unit's own follow-up and automatic steps.
    static constexpr int kStepDelayMs = 20;

    devCAirCondi();

    int SetDeviceAttr(const QString &name, uchar id, const QString &location);
    int SetDeviceCtrl(int attr, const QString &itemid, const QString &gid, const QString &privdata);
    int GetItemStatus(const QString &itemid) const;
    int SetItemStatus(const QString &itemid, int state);
    QString GetItemGroupID(const QString &itemid) const;
    int SetGroupItemStatus(const QString &itemid, int state);

    int SetArcSp1(int state, int delay, bool rec);
    int SetArcSp2(int state, int delay, bool rec);
    int SetArcSp3(int state, int delay, bool rec);
    int SetArcCool(int state, int delay, bool rec);
    int SetArcHot(int state, int delay, bool rec);
    int SetArcAuto(int state, int delay, bool rec);
    int SetArcPower(int state, int delay, bool rec);

    int SetArcAutoCtrl(uchar code, int on);
    int GetArcAutoCtrl() const;

    void CheckArcSp1();
    void CheckArcSp2();
    void CheckArcSp3();
    void CheckArcCool();
    void CheckArcHot();
    void CheckArcAuto();
    void CheckArcPower();

    int DevSceneCtrl(const QString &action, int delay);
    int DevSceneStatus(const QString &action) const;
    void onCheckStatusChanged(uchar relayid, uchar val, uchar mark, uchar reserve);

private slots:
    void onCheckTimeout();

private:
    // Items in the order in which item ids are matched.
    enum Item { Sp1, Sp2, Sp3, Cool, Hot, Auto, Power, ItemCount };

    t_arcitem &gear(int n) { return mItems[Sp1 + n - 1]; }
    const t_arcitem &gear(int n) const { return mItems[Sp1 + n - 1]; }
    // The first item whose id matches, or ItemCount.
    int matchItem(const QString &itemid) const;

    // Gear n (1 to 3) on, the other two off.
    int SetArcSp(int n, int delay, bool rec);
    void CheckArcSp(int n);
    // How the gear relays share boards (a row of the gear frame tables).
    int GearLayoutNow() const;
    void QueueGearFrames(const t_gearframes &frames, int delay);
    // Cool or Hot: the valve command with its reserve code, and the states.
    int SetArcValve(int which, int state, int delay, bool rec);
    // A command from the user: the automatic mode and power-off end.
    void ManualCommandTaken();
    // Queues the valve command: `open` is Cool, Hot or none (ItemCount);
    // every frame carries `reserve`.
    void QueueValveFrames(int open, uchar reserve, int delay);
    // Records the reserve code of a valve command under every board it went to.
    void StoreValveReserve(uchar reserve);
    // Valve bits of this unit on the board, and the reserve-byte key of that
    // board's valve frame.
    uchar ValveMask(uchar board) const;
    int ValveKey(uchar board) const;
    // True when the valve relay `which` reads on and the other one off.
    bool OnlyValveOn(int which) const;
    // Ends the automatic mode's run for this unit (the shared flag only).
    void StopAutoRunning();

    uchar mId = 0;
    QString mName;
    QString mLocation;
    uchar mPannelID;
    t_arcitem mItems[ItemCount];
    t_arcitem &arcsp1 = mItems[Sp1];
    t_arcitem &arcsp2 = mItems[Sp2];
    t_arcitem &arcsp3 = mItems[Sp3];
    t_arcitem &arccool = mItems[Cool];
    t_arcitem &archot = mItems[Hot];
    t_arcitem &arcauto = mItems[Auto];
    t_arcitem &arcpower = mItems[Power];
    comManager *mComManager;
    QTimer timer;
    QString mLastItemID;
    uchar arc_auto_ctrl = 0;
};

#endif // DEVCAIRCONDI_H
