/*
 * Switches a light through one relay and keeps the state shown for it. A request queues a relay
 * frame and changes the shown state at once; a status frame from the same board, or a recheck
 * timed after the request, then replaces it with what the relay slot holds. The configuration row
 * has to come first, since it supplies the item id and the relay.
 */
#include "devices/devlight.h"

#include "bus/commanager.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QDebug>

devLight::devLight()
    : mPannelID(getPannelDeviceID())
    , mComManager(comManager::GetInstance())
{
}

int devLight::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    return 0;
}

int devLight::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                            const QString &privdata)
{
    const t_relayrow row = ParseRelayRow(privdata);
    qDebug() << "devLight.cpp str_relay=" << row.boardText;
    qDebug() << "devLight.cpp str_index=" << row.numberText;
    qDebug() << "devLight.cpp relay=" << row.board;
    qDebug() << "devLight.cpp relayindex=" << row.number;
    // A row of another kind is only logged and also returns 0, so the caller cannot tell from the
    // result that it was dropped.
    if (attr != kItemKind) {
        qDebug() << "devLight.cpp SetDeviceCtrl err ." << attr;
        return 0;
    }
    this->itemid = itemid;
    this->gid = gid;
    mRelay = row.slot;
    return 0;
}

int devLight::GetItemStatus(const QString &itemid) const
{
    return itemid == this->itemid ? light_cur_status : 2;
}

int devLight::SetItemStatus(const QString &itemid, int state)
{
    mLastItemID = itemid;
    if (itemid != this->itemid) {
        mLastItemID = QStringLiteral(" ");
        return -1;
    }
    SetLight(state, 0, true);
    QTimer::singleShot(kDeviceRecheckMs, this, &devLight::onCheckTimeout);
    return 0;
}

QString devLight::GetItemGroupID(const QString &) const
{
    return gid;
}

int devLight::SetGroupItemStatus(const QString &, int state)
{
    // Only the shown state changes here; no frame goes to the relay.
    light_cur_status = state;
    return 0;
}

int devLight::SetLight(int state, int delay, bool rec)
{
    // The relay's bit is passed once in any case and a second time only for on: with bit 0x04, on
    // passes 0x04 and 0x04, off passes 0x04 and 0.
    const uchar bit = mRelay.bit();
    QueueRelayFrame(mComManager, mPannelID, mRelay.relay, bit, state != 0 ? bit : uchar(0), 0,
                    delay);
    // Scene steps pass false, so the shown state stays as it was until CheckLight runs.
    if (rec) {
        light_prev_status = light_cur_status;
        light_cur_status = state;
    }
    return 0;
}

void devLight::CheckLight()
{
    light_cur_status = mRelay.isOn() ? 1 : 0;
}

int devLight::DevSceneCtrl(const QString &action, int delay)
{
    if (action == QLatin1String("on"))
        return SetLight(1, delay, false);
    if (action == QLatin1String("off"))
        return SetLight(0, delay, false);
    return -1;
}

int devLight::DevSceneStatus(const QString &action) const
{
    if (action == QLatin1String("on"))
        return light_cur_status == 1 ? 1 : 0;
    if (action == QLatin1String("off"))
        return light_cur_status == 0 ? 1 : 0;
    return 0;
}

void devLight::onCheckStatusChanged(uchar relayid, uchar, uchar, uchar)
{
    // The match is on the board, not on the single relay, so a frame about a neighbouring relay
    // also leads to a reread.
    if (relayid != mRelay.relay)
        return;
    qDebug("devLight onCheckStatusChanged.at time..%2X", mId);
    CheckLight();
}

void devLight::onCheckTimeout()
{
    // The timer calls this slot directly and not through the registry, so it has to take the lock
    // itself.
    QMutexLocker locker(&devices_lock);
    if (mLastItemID == itemid)
        CheckLight();
}
