/*
 * Takes relay status frames in from one thread and hands them to the device registry from another.
 * onStatusChanged packs the bytes of a frame into a record and appends it to the queue; run takes
 * the oldest record, passes record types 1 and 2 to the registry and then drops it. The queue is
 * the only data the two sides share.
 */
#include "devices/pannelstatusthread.h"

#include "devices/devicesmanager.h"

#include <QDebug>

namespace {
devicesManager *mDevicesManager = nullptr;
}

pannelstatusthread::pannelstatusthread()
{
    mDevicesManager = devicesManager::GetInstance();
}

int pannelstatusthread::SetStatusList(const tstatus &status)
{
    mStatusList.append(status);
    return 0;
}

std::optional<tstatus> pannelstatusthread::ReadStatusListFirst()
{
    return mStatusList.first();
}

int pannelstatusthread::DelStatusListFirst()
{
    return mStatusList.removeFirst();
}

void pannelstatusthread::onStatusChanged(uchar target, uchar rectype, uchar relayid, uchar val,
                                         uchar mark, uchar reserve)
{
    tstatus status;
    status.target = target;
    status.rectype = rectype;
    status.relayid = relayid;
    status.val = val;
    status.mark = mark;
    status.reserve = reserve;
    SetStatusList(status);
}

void pannelstatusthread::run()
{
    for (;;) {
        // Wakes as soon as a frame is queued, and looks at least every 100 ms.
        const std::optional<tstatus> status = mStatusList.waitFirst(kIdleMs);
        if (!status)
            continue;
        qDebug() << "pannelstatusthread thread: " << QThread::currentThread();
        // The queue's lock is not held here: the registry takes devices_lock.
        if (status->rectype == 1 || status->rectype == 2) {
            mDevicesManager->onCheckStatusChanged(status->target, status->relayid, status->val,
                                                  status->mark, status->reserve);
        }
        // Removed after the registry has finished, and for other record types too: a record left
        // at the head would come back on the next turn and hold up those behind it.
        DelStatusListFirst();
    }
}
