/*
 * Turns the open, close and stop commands of a curtain into pulse frames for its relays. The
 * t_curtain member handles items, groups and scenes and calls back into SetCurtain through its
 * send function whenever a frame is due.
 */
#include "devices/devtickcurtain.h"

#include "bus/commanager.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QMutexLocker>

devTickCurtain::devTickCurtain()
    : mPannelID(getPannelDeviceID())
    , mCurtain("devTickCurtain")
    , mComManager(comManager::GetInstance())
{
    // This has to be set before the first command, since it is the link from mCurtain to the bus.
    mCurtain.send = [this](int item, int delay) { SetCurtain(item, delay); };
}

int devTickCurtain::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    return 0;
}

int devTickCurtain::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                                  const QString &privdata)
{
    mCurtain.configure(kOpenKind, t_curtain::kItems, attr, itemid, gid, privdata);
    return 0;
}

void devTickCurtain::SetCurtain(int item, int delay)
{
    const t_relayslot &open = mCurtain.open;
    const t_relayslot &close = mCurtain.close;
    if (item == t_curtain::Open) {
        QueueRelayPulse(mComManager, mPannelID, open, kPulseOpen, delay);
    } else if (item == t_curtain::Close) {
        QueueRelayPulse(mComManager, mPannelID, close, kPulseClose, delay);
    } else if (mCurtain.oneBoard()) {
        // One frame can stop both relays when they share a board: bits 0x01 and 0x02 combine to
        // 0x03.
        const uchar both = open.bit() | close.bit();
        QueueRelayFrame(mComManager, mPannelID, open.relay, both, both, kPulseStop, delay);
    } else {
        // Relays on two boards: each board gives its own relay the stop pulse.
        QueueRelayPulse(mComManager, mPannelID, open, kPulseStop, delay);
        QueueRelayPulse(mComManager, mPannelID, close, kPulseStop, delay);
    }
}

void devTickCurtain::onCheckTimeout()
{
    // Runs from a timer, outside any registry call, so it takes the lock before touching the
    // curtain state.
    QMutexLocker locker(&devices_lock);
    mCurtain.recheckLast();
}
