/*
 * Drives a curtain with timed relay pulses instead of held relays. The constructor puts SetCurtain
 * into mCurtain.send, and the shared curtain object calls back through it with the item to reach.
 * The recorded open and close states decide which relay a stop pulses.
 */
#include "devices/devdoubletickcurtain.h"

#include "bus/commanager.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QMutexLocker>

devDoubleTickCurtain::devDoubleTickCurtain()
    : mPannelID(getPannelDeviceID())
    , mCurtain("devDoubleTickCurtain")
    , mComManager(comManager::GetInstance())
{
    mCurtain.send = [this](int item, int delay) { SetCurtain(item, delay); };
}

int devDoubleTickCurtain::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    return 0;
}

int devDoubleTickCurtain::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                                        const QString &privdata)
{
    mCurtain.configure(kOpenKind, kKinds, attr, itemid, gid, privdata);
    return 0;
}

// A known item reads 0 whether the curtain moves or not; 2 means that the item id is not one of
// this curtain's.
int devDoubleTickCurtain::GetItemStatus(const QString &itemid) const
{
    return mCurtain.find(itemid) == t_curtain::NoItem ? 2 : 0;
}

// The stop direction is picked when this method runs, not when delay has passed. Open is tested
// first, so a stop pulses one relay at most.
void devDoubleTickCurtain::SetCurtain(int item, int delay)
{
    const t_relayslot &open = mCurtain.open;
    const t_relayslot &close = mCurtain.close;
    if (item == t_curtain::Open) {
        QueueRelayPulse(mComManager, mPannelID, open, kPulseOpen, delay);
    } else if (item == t_curtain::Close) {
        QueueRelayPulse(mComManager, mPannelID, close, kPulseClose, delay);
    } else if (mCurtain.items[t_curtain::Open].cur_status == 1) {
        // Stop pulses the direction the curtain runs; standing still, it
        // gets nothing.
        QueueRelayPulse(mComManager, mPannelID, open, kPulseStop, delay);
    } else if (mCurtain.items[t_curtain::Close].cur_status == 1) {
        QueueRelayPulse(mComManager, mPannelID, close, kPulseStop, delay);
    }
}

void devDoubleTickCurtain::onCheckTimeout()
{
    // Commands from devicesManager change the same states under this lock.
    QMutexLocker locker(&devices_lock);
    mCurtain.recheckLast();
}
