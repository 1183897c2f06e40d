/*
 * Turns the open, close and stop commands of a curtain into relay frames. The constructor puts
 * SetCurtain into mCurtain.send, so the shared curtain object handles items, scenes and status
 * while this class chooses which relay bits go out.
 */
#include "devices/devdircurtain.h"

#include "bus/commanager.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QMutexLocker>

devDirCurtain::devDirCurtain()
    : mPannelID(getPannelDeviceID())
    , mCurtain("devDirCurtain")
    , mComManager(comManager::GetInstance())
{
    mCurtain.send = [this](int item, int delay) { SetCurtain(item, delay); };
}

int devDirCurtain::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    return 0;
}

int devDirCurtain::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                                 const QString &privdata)
{
    mCurtain.configure(kOpenKind, t_curtain::kItems, attr, itemid, gid, privdata);
    return 0;
}

void devDirCurtain::queue(uchar board, uchar mask, uchar value, int delay)
{
    QueueRelayFrame(mComManager, mPannelID, board, mask, value, 0, delay);
}

void devDirCurtain::SetCurtain(int item, int delay)
{
    const t_relayslot &open = mCurtain.open;
    const t_relayslot &close = mCurtain.close;
    // One frame masks both bits here, so the two relays change together. With open bit 0x01 and
    // close bit 0x02, Open sends mask 0x03 and value 0x01, Close sends value 0x02, and any other
    // item sends 0.
    if (mCurtain.oneBoard()) {
        const uchar value = item == t_curtain::Open ? open.bit()
                          : item == t_curtain::Close ? close.bit() : uchar(0);
        queue(open.relay, open.bit() | close.bit(), value, delay);
    } else if (item == t_curtain::Open) {
        // The frame that releases the opposite relay has to be queued first.
        queue(close.relay, close.bit(), 0, delay);
        queue(open.relay, open.bit(), open.bit(), delay);
    } else if (item == t_curtain::Close) {
        queue(open.relay, open.bit(), 0, delay);
        queue(close.relay, close.bit(), close.bit(), delay);
    } else {
        queue(open.relay, open.bit(), 0, delay);
        queue(close.relay, close.bit(), 0, delay);
    }
}

void devDirCurtain::onCheckTimeout()
{
    // The states rechecked here also change through devicesManager calls, which hold this lock.
    QMutexLocker locker(&devices_lock);
    mCurtain.recheckLast();
}
