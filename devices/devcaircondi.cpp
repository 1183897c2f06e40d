/*
 * Turns commands for one air conditioner into relay frames and keeps the shown and remembered
 * states of its items. User commands enter through SetItemStatus, scene steps through DevSceneCtrl
 * and automatic steps through SetArcAutoCtrl; all three end in the SetArc methods, which queue
 * frames and update states. For gears and valves, rec set means the shown states change and the
 * automatic mode ends; without it only remembered states are written. Board reports reach
 * onCheckStatusChanged, which corrects the shown states from the relay readings. The item rows
 * must be configured first, since the frames are built from their relay slots.
 */
#include "devices/devcaircondi.h"

#include "bus/commanager.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QDebug>
#include <QMutexLocker>

// One gear frame: to the board of gear `board`, the relays of the gears in
// `gears` as mask, and the relay of gear `on` (0: none) as value.
struct t_gearframe
{
    uchar board;
    uchar gears;
    uchar on;
};

// The frames of one gear command in sending order; only the first count entries are sent. In
// kGearOn the frame that switches a gear on is the last of its row, so gears on other boards are
// told to go off first. Gear 1 with gear 3 on a board of its own: clear gear 3, then gears 1 and 2
// in one frame with only gear 1 set.
struct t_gearframes
{
    int count;
    t_gearframe frames[3];
};

namespace {

// How the three gear relays share boards.
enum GearLayout { OneBoard, Sp3Apart, Sp2Apart, Sp1Apart, ThreeBoards, LayoutCount };

// Gears as bits of a set: gear n is 1 << (n - 1).
constexpr uchar G1 = 0x1;
constexpr uchar G2 = 0x2;
constexpr uchar G3 = 0x4;

// Gear n on, by layout. The boards answer for the relays of one frame at
// once, so gears that share a board mostly go in one frame; the layouts keep
// the order and grouping the boards have always been sent.
constexpr t_gearframes kGearOn[LayoutCount][3] = {
    // B1 = B2 = B3
    {{1, {{1, G1 | G2 | G3, 1}}},
     {1, {{2, G1 | G2 | G3, 2}}},
     {1, {{3, G1 | G2 | G3, 3}}}},
    // B1 = B2, B3 apart
    {{2, {{3, G3, 0}, {1, G1 | G2, 1}}},
     {2, {{3, G3, 0}, {2, G1 | G2, 2}}},
     {2, {{1, G1 | G2, 0}, {3, G3, 3}}}},
    // B1 = B3, B2 apart
    {{2, {{2, G2, 0}, {1, G1 | G3, 1}}},
     {2, {{1, G1 | G3, 0}, {2, G2, 2}}},
     {2, {{2, G2, 0}, {3, G1 | G3, 3}}}},
    // B2 = B3, B1 apart
    {{2, {{2, G2 | G3, 0}, {1, G1, 1}}},
     {2, {{1, G1, 0}, {2, G2 | G3, 2}}},
     {3, {{1, G1, 0}, {2, G2, 0}, {3, G3, 3}}}},
    // three boards
    {{3, {{2, G2, 0}, {3, G3, 0}, {1, G1, 1}}},
     {3, {{1, G1, 0}, {3, G3, 0}, {2, G2, 2}}},
     {3, {{1, G1, 0}, {2, G2, 0}, {3, G3, 3}}}},
};

// Every gear off at power-off, by layout.
constexpr t_gearframes kGearsOff[LayoutCount] = {
    {1, {{1, G1 | G2 | G3, 0}}},
    {2, {{1, G1 | G2, 0}, {3, G3, 0}}},
    {2, {{1, G1 | G3, 0}, {2, G2, 0}}},
    {2, {{2, G2 | G3, 0}, {1, G1, 0}}},
    {3, {{2, G2, 0}, {3, G3, 0}, {1, G1, 0}}},
};

} // namespace

devCAirCondi::devCAirCondi()
    : mPannelID(getPannelDeviceID())
    , mComManager(comManager::GetInstance())
{
}

// The id is also the key under which the shared automatic flag and control mode are kept, so it
// has to be set before any command runs.
int devCAirCondi::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    return 0;
}

// Takes one configuration row and fills the one item its kind selects. An unknown kind is logged
// and changes nothing, yet still returns 0.
int devCAirCondi::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                                const QString &privdata)
{
    const t_relayrow row = ParseRelayRow(privdata);
    qDebug() << "devCAirCondi.cpp relay=" << int(row.board);
    qDebug() << "devCAirCondi.cpp relayindex=" << int(row.number);
    int item = ItemCount;
    switch (attr) {
    case kKindSp1: item = Sp1; break;
    case kKindSp2: item = Sp2; break;
    case kKindSp3: item = Sp3; break;
    case kKindCool: item = Cool; break;
    case kKindHot: item = Hot; break;
    case kKindAuto: item = Auto; break;
    case kKindPower: item = Power; break;
    default:
        qDebug() << "devCAirCondi.cpp SetDeviceCtrl err ." << attr;
        return 0;
    }
    mItems[item].itemid = itemid;
    mItems[item].gid = gid;
    // The automatic and power items switch no relay of their own.
    if (item != Auto && item != Power)
        mItems[item].slot = row.slot;
    return 0;
}

// When two items carry the same id, the first in enum order wins. ItemCount means no match and
// must not be used as an index.
int devCAirCondi::matchItem(const QString &itemid) const
{
    for (int i = 0; i < ItemCount; ++i) {
        if (mItems[i].itemid == itemid)
            return i;
    }
    return ItemCount;
}

// Returns 2 for an unknown id, which keeps it apart from the states 0 and 1.
int devCAirCondi::GetItemStatus(const QString &itemid) const
{
    const int item = matchItem(itemid);
    return item < ItemCount ? mItems[item].cur_status : 2;
}

QString devCAirCondi::GetItemGroupID(const QString &itemid) const
{
    const int item = matchItem(itemid);
    return item < ItemCount ? mItems[item].gid : QString();
}

// Changes the shown state only: no frame is queued, and the remembered state, the automatic mode
// and the power item stay as they are.
int devCAirCondi::SetGroupItemStatus(const QString &itemid, int state)
{
    const int item = matchItem(itemid);
    if (item == ItemCount)
        return -1;
    mItems[item].cur_status = state;
    return 0;
}

// A user command: it runs with rec set and no delay, then schedules a recheck against the relay
// readings. The recheck looks up mLastItemID when it fires, so after two quick commands both
// rechecks examine the later item.
int devCAirCondi::SetItemStatus(const QString &itemid, int state)
{
    mLastItemID = itemid;
    qDebug() << "devCAirCondi SetItemStatus..." << itemid;
    int result = -1;
    switch (matchItem(itemid)) {
    case Sp1: result = SetArcSp1(state, 0, true); break;
    case Sp2: result = SetArcSp2(state, 0, true); break;
    case Sp3: result = SetArcSp3(state, 0, true); break;
    case Cool: result = SetArcCool(state, 0, true); break;
    case Hot: result = SetArcHot(state, 0, true); break;
    case Auto:
        // Gear and valve now belong to the automatic mode: nothing to recheck.
        return SetArcAuto(state, 0, true);
    case Power: result = SetArcPower(state, 0, true); break;
    default:
        // A recheck still pending from an earlier command now looks up this placeholder instead of
        // the previous item.
        mLastItemID = QStringLiteral(" ");
        return -1;
    }
    QTimer::singleShot(kDeviceRecheckMs, this, &devCAirCondi::onCheckTimeout);
    return result;
}

// The state argument is ignored: a gear command always means this gear on and the others off.
// Gears go off through SetArcPower.
int devCAirCondi::SetArcSp1(int, int delay, bool rec)
{
    return SetArcSp(1, delay, rec);
}

int devCAirCondi::SetArcSp2(int, int delay, bool rec)
{
    return SetArcSp(2, delay, rec);
}

int devCAirCondi::SetArcSp3(int, int delay, bool rec)
{
    return SetArcSp(3, delay, rec);
}

int devCAirCondi::SetArcSp(int n, int delay, bool rec)
{
    // A relay board of 0 marks a gear that is not configured. All three are required, because
    // choosing one gear also has to switch the other two off.
    if (arcsp1.slot.relay == 0 || arcsp2.slot.relay == 0 || arcsp3.slot.relay == 0)
        return -1;
    QueueGearFrames(kGearOn[GearLayoutNow()][n - 1], delay);
    if (rec) {
        for (int g = 1; g <= 3; ++g)
            gear(g).cur_status = g == n ? 1 : 0;
        ManualCommandTaken();
    } else {
        // Only the remembered gear is written here. When the board later reports this gear while
        // the automatic mode is shown, onCheckStatusChanged finds prev_status 1 and does not take
        // it for a manual change.
        for (int g = 1; g <= 3; ++g)
            gear(g).prev_status = g == n ? 1 : 0;
        qDebug().noquote() << QStringLiteral("arcsp%1_prev_status").arg(n) << gear(n).prev_status;
    }
    return 0;
}

// The order of the tests matters: three equal boards would also pass b1 == b2, so that case comes
// first. Boards 3, 3, 7 give Sp3Apart; 3, 7, 3 give Sp2Apart.
int devCAirCondi::GearLayoutNow() const
{
    const uchar b1 = arcsp1.slot.relay;
    const uchar b2 = arcsp2.slot.relay;
    const uchar b3 = arcsp3.slot.relay;
    if (b1 == b2 && b2 == b3)
        return OneBoard;
    if (b1 == b2)
        return Sp3Apart;
    if (b1 == b3)
        return Sp2Apart;
    if (b2 == b3)
        return Sp1Apart;
    return ThreeBoards;
}

// Translates table rows into real relay bits. With gears 1 and 2 on one board at bits 0x01 and
// 0x02, the entry {1, G1 | G2, 1} becomes mask 0x03 and value 0x01: gear 1 on, gear 2 off, and the
// board's other relays outside the mask.
void devCAirCondi::QueueGearFrames(const t_gearframes &frames, int delay)
{
    for (int i = 0; i < frames.count; ++i) {
        const t_gearframe &f = frames.frames[i];
        uchar mask = 0;
        for (int g = 1; g <= 3; ++g) {
            if (f.gears & (1u << (g - 1)))
                mask |= gear(g).slot.bit();
        }
        const uchar value = f.on != 0 ? gear(f.on).slot.bit() : uchar(0);
        QueueRelayFrame(mComManager, mPannelID, gear(f.board).slot.relay, mask, value, 0, delay);
    }
}

// The shared flag is cleared only if the mode is shown as active, so this test must precede the
// resets. Clearing the power item marks the unit as running; a later power-on then finds it
// already on and leaves the newly chosen gear or valve alone.
void devCAirCondi::ManualCommandTaken()
{
    if (arcauto.cur_status == 1)
        StopAutoRunning();
    arcauto.cur_status = 0;
    arcauto.prev_status = 0;
    arcpower.cur_status = 0;
    arcpower.prev_status = 0;
}

// The result is 0 for a board that holds neither valve.
uchar devCAirCondi::ValveMask(uchar board) const
{
    uchar mask = 0;
    if (arccool.slot.relay == board)
        mask |= arccool.slot.bit();
    if (archot.slot.relay == board)
        mask |= archot.slot.bit();
    return mask;
}

// The mask fits in the low byte and the board sits above it, so keys of different boards cannot
// collide. Board 3 with valve bits 0x08 and 0x10 gives 0x18 + 3 * 256 = 792. Writers and readers
// of the reserve byte must both build the key here.
int devCAirCondi::ValveKey(uchar board) const
{
    return ValveMask(board) + board * 256;
}

void devCAirCondi::QueueValveFrames(int open, uchar reserve, int delay)
{
    const uchar coolBoard = arccool.slot.relay;
    const uchar hotBoard = archot.slot.relay;
    if (coolBoard == hotBoard) {
        // Both valves on one board: one frame switches both.
        const uchar value = open == Cool ? arccool.slot.bit()
                            : open == Hot ? archot.slot.bit()
                                          : uchar(0);
        const uchar board = open == Hot ? hotBoard : coolBoard;
        QueueRelayFrame(mComManager, mPannelID, board, ValveMask(board), value, reserve, delay);
        return;
    }
    // Two boards: each valve's frame goes to its own board, the valve that
    // closes first, so that the two are never open together.
    const t_arcitem &first = open == Cool ? archot : arccool;
    const t_arcitem &second = open == Cool ? arccool : archot;
    const bool secondOpens = open == Cool || open == Hot;
    QueueRelayFrame(mComManager, mPannelID, first.slot.relay, first.slot.bit(), 0, reserve,
                    delay);
    QueueRelayFrame(mComManager, mPannelID, second.slot.relay, second.slot.bit(),
                    secondOpens ? second.slot.bit() : uchar(0), reserve, delay);
}

// With the valves on two boards the code is stored under both keys, so CheckArcCool, CheckArcHot
// and onCheckStatusChanged find the last command whichever board's key they use.
void devCAirCondi::StoreValveReserve(uchar reserve)
{
    const uchar boards[2] = {arccool.slot.relay, archot.slot.relay};
    const int count = boards[0] == boards[1] ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        const int key = ValveKey(boards[i]);
        setComReserveByte(key, reserve);
        qDebug() << "Set Key:" << key
                 << (reserve == kCoolValve ? " reserve_val:0x04" : " reserve_val:0x05");
    }
}

int devCAirCondi::SetArcCool(int state, int delay, bool rec)
{
    return SetArcValve(Cool, state, delay, rec);
}

int devCAirCondi::SetArcHot(int state, int delay, bool rec)
{
    return SetArcValve(Hot, state, delay, rec);
}

// Closing a valve also goes through here: state 0 queues both valves closed, yet still records
// this valve's code as the last command and as the control mode. The automatic thread picks its
// valve from that mode, and power-off sends it as the reserve.
int devCAirCondi::SetArcValve(int which, int state, int delay, bool rec)
{
    t_arcitem &valve = which == Cool ? arccool : archot;
    t_arcitem &other = which == Cool ? archot : arccool;
    const uchar reserve = which == Cool ? kCoolValve : kHeatValve;
    StoreValveReserve(reserve);
    QueueValveFrames(state != 0 ? which : int(ItemCount), reserve, delay);
    if (rec) {
        // Both shown states are saved before either is overwritten, so prev_status holds the
        // valves as they were before this command.
        arccool.prev_status = arccool.cur_status;
        archot.prev_status = archot.cur_status;
        valve.cur_status = state;
        other.cur_status = 0;
        ManualCommandTaken();
    } else {
        // Scene, automatic and restore steps land here: the shown valve states are left to the
        // caller or to the next board report.
        valve.prev_status = state;
        other.prev_status = 0;
    }
    SetArcCtrlModel(mId, reserve);
    return 0;
}

// Queues no frame itself; it raises the shared flag, and the automatic thread does the switching
// on a later pass. Resetting arc_auto_ctrl to 0 matches no gear or valve code, so the first
// adjustment always sends its step.
int devCAirCondi::SetArcAuto(int, int, bool rec)
{
    SetArcAutoRunning(mId, true);
    arc_auto_ctrl = 0;
    if (rec) {
        // Whatever gear the automatic mode picks then counts as its own.
        for (int g = 1; g <= 3; ++g) {
            gear(g).cur_status = 0;
            gear(g).prev_status = 1;
        }
        arcauto.cur_status = 1;
        arcauto.prev_status = 1;
        arcpower.cur_status = 0;
        arcpower.prev_status = 0;
    }
    return 0;
}

// State 1 switches the unit off and state 0 switches it on again; any other value does nothing.
int devCAirCondi::SetArcPower(int state, int delay, bool rec)
{
    if (state == 1) {
        // The valves first, with the control mode as reserve, then the gears.
        QueueValveFrames(ItemCount, GetArcCtrlModel(mId), delay);
        // The off frames are sent even when the unit already shows off, so repeating power-off
        // still reaches the relays. Only the saving below is skipped.
        QueueGearFrames(kGearsOff[GearLayoutNow()], delay);
        // A unit that already shows off keeps what it saved when it went off:
        // saving again would store "all off" and power-on would restore nothing.
        if (rec && arcpower.cur_status != 1) {
            for (t_arcitem *item : {&arcsp1, &arcsp2, &arcsp3, &arccool, &archot}) {
                item->prev_status = item->cur_status;
                item->cur_status = 0;
            }
            if (arcauto.prev_status == 1)
                StopAutoRunning();
            // Saved so that power-on can return to the automatic mode.
            arcauto.prev_status = arcauto.cur_status;
            arcauto.cur_status = 0;
            arcpower.cur_status = 1;
        }
        return 0;
    }
    if (state != 0)
        return 0;

    // Power-on brings back what the unit had when it went off. A unit that
    // runs already keeps what was chosen since: a timer or a remote request
    // that repeats power-on must not switch the remembered gear or valve
    // back on beside the newer one.
    if (arcpower.cur_status != 1) {
        qDebug() << "devCAirCondi SetArcPower: already on" << int(mId);
        return 0;
    }
    arcpower.cur_status = 0;
    // Looks for exactly one remembered gear. Remembered states 0, 1, 0 give remembered 2 and count
    // 1; a value other than 0 or 1 sets count to -1, so no gear is restored.
    int remembered = 0;
    int count = 0;
    for (int g = 1; g <= 3; ++g) {
        if (gear(g).prev_status == 1) {
            remembered = g;
            ++count;
        } else if (gear(g).prev_status != 0) {
            count = -1;
            break;
        }
    }
    if (count == 1) {
        // Called without rec, because ManualCommandTaken would wipe the remembered automatic
        // state. The shown gear is therefore set by hand, and only if the frames were queued.
        if (SetArcSp(remembered, kStepDelayMs, false) == 0)
            gear(remembered).cur_status = 1;
    } else if (arcauto.prev_status == 1) {
        // Reached when the unit went off in automatic mode: the shown gears were 0 then, power-off
        // saved those zeros, and count is 0.
        SetArcAuto(1, kStepDelayMs, true);
    }
    // A valve is reopened only when it alone was remembered; otherwise no valve frame is sent.
    // This also runs after the automatic mode was restored.
    if (archot.prev_status == 1 && arccool.prev_status == 0) {
        SetArcHot(1, kStepDelayMs, false);
        archot.cur_status = 1;
    } else if (arccool.prev_status == 1 && archot.prev_status == 0) {
        SetArcCool(1, kStepDelayMs, false);
        arccool.cur_status = 1;
    }
    return 0;
}

// One step of the automatic thread; arc_auto_ctrl records it so the thread can skip a step already
// in force. A gear followed by an opened valve leaves the gear number, while closing the valve
// overwrites it with the valve code. Cooling with the room 2 degrees below target sends gear 1,
// then valve 4 closed, and leaves 4; the next acting pass sees 4 and does nothing.
int devCAirCondi::SetArcAutoCtrl(uchar code, int on)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
        arc_auto_ctrl = code;
        SetArcSp(code, kStepDelayMs, false);
        break;
    case kCoolValve:
        if (on == 0)
            arc_auto_ctrl = kCoolValve;
        SetArcCool(on, kStepDelayMs, false);
        break;
    case kHeatValve:
        if (on == 0)
            arc_auto_ctrl = kHeatValve;
        SetArcHot(on, kStepDelayMs, false);
        break;
    default:
        break;
    }
    return 0;
}

int devCAirCondi::GetArcAutoCtrl() const
{
    return arc_auto_ctrl;
}

void devCAirCondi::StopAutoRunning()
{
    SetArcAutoRunning(mId, false);
}

// Gear n is shown on only if it reads on and the other two read off; otherwise all three are shown
// off. For n = 2 with gears 2 and 3 both reading on, no gear is shown.
void devCAirCondi::CheckArcSp(int n)
{
    bool on[3];
    for (int g = 1; g <= 3; ++g)
        on[g - 1] = gear(g).slot.isOn();
    bool onlyN = on[n - 1];
    for (int g = 1; g <= 3; ++g) {
        if (g != n && on[g - 1])
            onlyN = false;
    }
    for (int g = 1; g <= 3; ++g)
        gear(g).cur_status = g == n && onlyN ? 1 : 0;
}

void devCAirCondi::CheckArcSp1()
{
    CheckArcSp(1);
}

void devCAirCondi::CheckArcSp2()
{
    CheckArcSp(2);
}

void devCAirCondi::CheckArcSp3()
{
    CheckArcSp(3);
}

// On a shared board the reading covers both valve bits, so it equals this valve's bit only when
// the other valve is off.
bool devCAirCondi::OnlyValveOn(int which) const
{
    const t_arcitem &valve = which == Cool ? arccool : archot;
    const t_arcitem &other = which == Cool ? archot : arccool;
    const uchar bit = valve.slot.bit();
    // A valve without a relay never reads as on.
    if (bit == 0)
        return false;
    if (valve.slot.relay == other.slot.relay)
        return getrelaymapdata(valve.slot.relay, ValveMask(valve.slot.relay)) == bit;
    // Each valve on its own board: the other board's bits are not ours.
    return getrelaymapdata(valve.slot.relay, bit) == bit && !other.slot.isOn();
}

void devCAirCondi::CheckArcCool()
{
    // After a heat command the heat recheck has the say.
    if (getComReserveByte(ValveKey(arccool.slot.relay)) == kHeatValve)
        return;
    archot.cur_status = 0;
    arccool.cur_status = OnlyValveOn(Cool) ? 1 : 0;
}

// The mirror of CheckArcCool: if the last valve command was for cool, the shown states are left
// untouched.
void devCAirCondi::CheckArcHot()
{
    if (getComReserveByte(ValveKey(archot.slot.relay)) == kCoolValve)
        return;
    arccool.cur_status = 0;
    archot.cur_status = OnlyValveOn(Hot) ? 1 : 0;
}

void devCAirCondi::CheckArcAuto()
{
}

// The power item is inverted: 1 means that none of the five relays reads on.
void devCAirCondi::CheckArcPower()
{
    bool anyOn = false;
    for (const t_arcitem *item : {&arcsp1, &arcsp2, &arcsp3, &arccool, &archot})
        anyOn = anyOn || item->slot.isOn();
    arcpower.cur_status = anyOn ? 0 : 1;
}

// Gear, cool and heat steps write only remembered states, and the shown ones follow from the board
// report. Auto and poweroff run with rec set and show at once. An unknown action returns -1.
int devCAirCondi::DevSceneCtrl(const QString &action, int delay)
{
    for (int n = 1; n <= 3; ++n) {
        if (action == QStringLiteral("%1_gear").arg(n)) {
            const int result = SetArcSp(n, delay, false);
            // With the automatic mode no longer shown, the report of this gear takes the manual
            // branch of onCheckStatusChanged and becomes the shown gear.
            if (arcauto.cur_status == 1) {
                StopAutoRunning();
                arcauto.cur_status = 0;
            }
            return result;
        }
    }
    if (action == QLatin1String("cool"))
        return SetArcCool(1, delay, false);
    if (action == QLatin1String("heat"))
        return SetArcHot(1, delay, false);
    if (action == QLatin1String("auto"))
        return SetArcAuto(1, delay, true);
    if (action == QLatin1String("poweroff"))
        return SetArcPower(1, delay, true);
    return -1;
}

// A gear action holds only if all three shown gears match, so gear 2 needs 0, 1, 0. An unknown
// action returns 2.
int devCAirCondi::DevSceneStatus(const QString &action) const
{
    for (int n = 1; n <= 3; ++n) {
        if (action == QStringLiteral("%1_gear").arg(n)) {
            for (int g = 1; g <= 3; ++g) {
                if (gear(g).cur_status != (g == n ? 1 : 0))
                    return 0;
            }
            return 1;
        }
    }
    if (action == QLatin1String("cool"))
        return arccool.cur_status == 1 && archot.cur_status == 0 ? 1 : 0;
    if (action == QLatin1String("heat"))
        return arccool.cur_status == 0 && archot.cur_status == 1 ? 1 : 0;
    if (action == QLatin1String("auto"))
        return arcauto.cur_status;
    if (action == QLatin1String("poweroff")) {
        qDebug("devCAirCondi DevSceneStatus arcpower_cur_status:%d\n", arcpower.cur_status);
        return arcpower.cur_status;
    }
    return 2;
}

// Uses the report only to decide whether this unit is concerned; the states are then taken from
// the current readings of all five relays, not from the reported value.
void devCAirCondi::onCheckStatusChanged(uchar relayid, uchar, uchar mark, uchar)
{
    const t_arcitem *relays[5] = {&arcsp1, &arcsp2, &arcsp3, &arccool, &archot};
    bool ours = false;
    uchar bits = 0;
    for (const t_arcitem *item : relays) {
        ours = ours || item->slot.relay == relayid;
        bits |= item->slot.bit();
    }
    if (!ours)
        return;
    qDebug() << "onCheckStatusChanged.at time.." << int(mId) << " Mark:" << int(mark);
    // A report that marks none of this unit's relay bits changes nothing.
    if ((mark & bits) == 0)
        return;
    qDebug() << "onCheckStatusChanged.at time.." << int(mId);

    const bool rc = arccool.slot.isOn();
    const bool rh = archot.slot.isOn();
    int gearsOn = 0;
    int onGear = 0;
    for (int g = 1; g <= 3; ++g) {
        if (gear(g).slot.isOn()) {
            ++gearsOn;
            onGear = g;
        }
    }

    // Under the automatic mode the remembered gears decide: after an automatic step to gear 2, a
    // report of gear 2 leaves the shown gears alone, while gear 3 counts as manual and ends the
    // mode. Right after SetArcAuto all three are remembered as 1, so any single gear is accepted.
    if (gearsOn == 1) {
        if (arcauto.cur_status == 1 && gear(onGear).prev_status == 1) {
            // The automatic mode chose this gear.
            qDebug("isChange:false %d", onGear);
        } else {
            // Someone switched the gear at the unit.
            qDebug("isChange:true %d", onGear);
            for (int g = 1; g <= 3; ++g)
                gear(g).cur_status = g == onGear ? 1 : 0;
            if (arcauto.cur_status == 1)
                StopAutoRunning();
            arcauto.cur_status = 0;
            arcpower.cur_status = 0;
        }
    } else {
        // No gear, or several at once, is shown as no gear.
        for (int g = 1; g <= 3; ++g)
            gear(g).cur_status = 0;
    }

    if (rh && !rc) {
        archot.cur_status = 1;
        arccool.cur_status = 0;
        arcpower.cur_status = 0;
    } else if (rc && !rh) {
        arccool.cur_status = 1;
        archot.cur_status = 0;
        arcpower.cur_status = 0;
    } else if (!rc && !rh) {
        arccool.cur_status = 0;
        archot.cur_status = 0;
    } else {
        // Both valve relays on: the last valve command tells which is meant.
        const int key = ValveKey(archot.slot.relay);
        const int v = getComReserveByte(key);
        qDebug() << "Get Key:" << key << " reserve_val:" << v;
        // With any other stored code the shown valve states stay as they were.
        if (v == kCoolValve) {
            arccool.cur_status = 1;
            archot.cur_status = 0;
        } else if (v == kHeatValve) {
            archot.cur_status = 1;
            arccool.cur_status = 0;
        }
    }

    // Decided last, over gears and valves together. The automatic mode's lowest step keeps gear 1
    // running with the valve closed, so it is not mistaken for a unit switched off.
    if (gearsOn > 0 || rc || rh) {
        arcpower.cur_status = 0;
    } else {
        // The remembered states are not touched, so a power-on after the unit was found off
        // restores what was last remembered.
        for (t_arcitem *item : {&arcsp1, &arcsp2, &arcsp3, &arccool, &archot})
            item->cur_status = 0;
        arcpower.cur_status = 1;
        if (arcauto.cur_status == 1) {
            StopAutoRunning();
            arcauto.cur_status = 0;
        }
    }
}

// Runs from the timer, after the command that started it has returned, so it takes devices_lock
// itself before touching the states.
void devCAirCondi::onCheckTimeout()
{
    QMutexLocker locker(&devices_lock);
    switch (matchItem(mLastItemID)) {
    case Sp1: CheckArcSp1(); break;
    case Sp2: CheckArcSp2(); break;
    case Sp3: CheckArcSp3(); break;
    case Cool: CheckArcCool(); break;
    case Hot: CheckArcHot(); break;
    // Reached when the automatic mode was chosen while an earlier command's recheck was pending;
    // the empty check leaves the gear and valve states alone.
    case Auto: CheckArcAuto(); break;
    case Power: CheckArcPower(); break;
    default: break;
    }
}
