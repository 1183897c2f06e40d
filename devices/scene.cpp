/*
 * Runs a scene's steps for the current season and works out afterwards whether the devices reached
 * the states asked for. The registry data comes in through SetSceneAttr and SetSceneCtrl;
 * SetItemStatus sends the steps and shows 1 at once, and a timer later replaces that with the
 * result of CheckSceneStatus. Status frames re-evaluate the scene only while it shows 1 and no
 * check is pending. The shared current item id tells a scene whether something else has been
 * started since.
 */
#include "devices/scene.h"

#include "bus/busframe.h"
#include "bus/commanager.h"
#include "devices/device.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QDebug>
#include <QTimer>

scene::scene()
    : QObject(nullptr)
    , mComManager(comManager::GetInstance())
{
}

int scene::SetSceneAttr(const QString &name, const QString &itemid, const QString &gid)
{
    mName = name;
    mItemID = itemid;
    mGroupID = gid;
    return 0;
}

int scene::SetSceneCtrl(int season, const QString &index, uchar deviceid, const QString &action,
                        int delay, device *dev)
{
    t_device step;
    step.index = index;
    step.deviceid = deviceid;
    step.action = action;
    step.delay = delay;

    bool found = false;
    for (t_season &entry : mSeasons) {
        if (entry.season == season) {
            entry.actions.append(step);
            found = true;
            break;
        }
    }
    if (!found) {
        t_season entry;
        entry.season = season;
        entry.actions.append(step);
        mSeasons.append(entry);
    }
    // One pointer is kept per address, so a later step with the same address replaces the device
    // for the earlier steps too. A null pointer is tolerated: such steps are skipped when the
    // scene runs and when it is checked.
    mDevices.insert(deviceid, dev);
    return 0;
}

int scene::GetCurSeason()
{
    return getSenceSeason();
}

// The result points into mSeasons, so it must not be kept across a SetSceneCtrl call, which may
// move the lists.
const QList<t_device> *scene::chooseSteps() const
{
    const int current = GetCurSeason();
    for (const t_season &entry : mSeasons) {
        if (entry.season == current)
            return &entry.actions;
    }
    for (const t_season &entry : mSeasons) {
        if (entry.season == 1)
            return &entry.actions;
    }
    return nullptr;
}

void scene::queueBroadcastAllOff(int delay)
{
    // Mask 0xFF selects all eight relays of a board, and value 0 switches them off.
    const uchar payload[3] = {0xFF, 0x00, 0x00};
    tsenddata entry;
    entry.queue = mComManager->GetCurSendQueue();
    entry.type = 1;
    entry.delay = delay;
    BusFrame::build(entry.data, getPannelDeviceID(), BusFrame::kBroadcast, BusFrame::kTypeRelay,
                    payload, 3);
    mComManager->AddSendData(entry);
}

int scene::SetItemStatus(const QString &, int)
{
    if (const QList<t_device> *steps = chooseSteps()) {
        for (const t_device &step : *steps) {
            qDebug() << "devid" << QString::number(step.deviceid, 16);
            if (step.deviceid == kBroadcastStep) {
                // Everything on the bus goes off: the scene is done, and
                // there is nothing left to check.
                queueBroadcastAllOff(step.delay);
                mStatus = 1;
                setCurSceneItemID(mItemID);
                return 0;
            }
            if (device *dev = mDevices.value(step.deviceid, nullptr))
                dev->DevSceneCtrl(step.action, step.delay);
        }
    }
    mStatus = 1;
    setCurSceneItemID(mItemID);
    // While this is set, status frames are ignored; otherwise one arriving while the devices are
    // still switching would end the shown 1 too early.
    mChecking = true;
    QTimer::singleShot(kCheckMs, this, &scene::onCheckTimeout);
    return 0;
}

int scene::GetItemStatus(const QString &) const
{
    return mStatus;
}

int scene::SetGroupItemStatus(const QString &itemid, int state)
{
    qDebug() << "SetGroupItemStatus:" << itemid;
    mStatus = state;
    return 0;
}

void scene::onCheckTimeout()
{
    // This runs from the event loop, so it takes the registry's lock itself before asking the
    // devices. If another item has become current meanwhile, the shown state is left as it is.
    QMutexLocker locker(&devices_lock);
    if (getCurSceneItemID() == mItemID)
        mStatus = CheckSceneStatus();
    // Leave the checking state in any case, so that later status frames
    // still re-evaluate the scene.
    mChecking = false;
}

int scene::onCheckStatusChanged(uchar target, uchar)
{
    // A frame can take the scene from 1 to 0 or 2, but never back to 1; that takes a new start or
    // SetGroupItemStatus.
    if (mChecking || mStatus != 1)
        return 0;
    if (target == getPannelDeviceID() && getCurSceneItemID() == mItemID)
        return 0;
    qDebug() << "scene onCheckStatusChanged.at time.." << mItemID;
    mStatus = CheckSceneStatus();
    return 0;
}

int scene::CheckSceneStatus()
{
    const QList<t_device> *steps = chooseSteps();
    if (steps == nullptr || steps->isEmpty())
        return 2;

    // 0 outweighs 1, and 1 outweighs 2: answers 2, 1, 2 give 1, while 1, 0 gives 0 and ends the
    // loop. The result stays 2 when no device can tell.
    int result = 2;
    for (const t_device &step : *steps) {
        qDebug() << "devid" << QString::number(step.deviceid, 16);
        if (step.deviceid == kBroadcastStep) {
            // A broadcast step has no single device to ask, so the scene counts as not in place
            // even if the steps before it answered 1.
            mStatus = 0;
            return 0;
        }
        device *dev = mDevices.value(step.deviceid, nullptr);
        if (dev == nullptr)
            continue;
        const int answer = dev->DevSceneStatus(step.action);
        if (answer == 1) {
            result = 1;
        } else if (answer == 0) {
            result = 0;
            break;
        }
    }
    qDebug() << "Scene status:" << mItemID << "-" << result;
    return result;
}
