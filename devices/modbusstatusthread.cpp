/*
 * Runs a loop that hands queued Modbus replies to the registry and, when none waits, polls one
 * device per tick. The receive side only appends to the locked list, while the loop reads, handles
 * and removes. After a full round of devices the polling pauses for a set number of ticks.
 */
#include "devices/modbusstatusthread.h"

#include "devices/device.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

namespace {
devicesManager *mCurDevicesManager = nullptr;

qint64 nowMs()
{
    // The clock starts at the first call and later calls share it, so the times compare with each
    // other but are no time of day.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

modbusstatusthread::modbusstatusthread()
{
    mCurDevicesManager = devicesManager::GetInstance();
}

void modbusstatusthread::setTiming(int tickMs, int pauseTicks, int noModbusMs)
{
    mTickMs.store(tickMs);
    mPauseTicks.store(pauseTicks);
    mNoModbusMs.store(noModbusMs);
}

int modbusstatusthread::SetModbusStatusList(const tmodbusstatus &status)
{
    mStatusList.append(status);
    return 0;
}

std::optional<tmodbusstatus> modbusstatusthread::ReadModbusStatusListFirst()
{
    return mStatusList.first();
}

int modbusstatusthread::DelModbusStatusListFirst()
{
    return mStatusList.removeFirst();
}

void modbusstatusthread::onStatusChanged(uchar target, uchar rectype, uchar relayid, uchar port,
                                         QByteArray recdata)
{
    tmodbusstatus status;
    status.target = target;
    status.relayid = relayid;
    status.port = port;
    status.rectype = rectype;
    // At most five bytes are copied; a shorter reply leaves the remaining ones 0.
    for (int i = 0; i < 5 && i < recdata.size(); ++i)
        status.recdata[i] = uchar(recdata.at(i));
    SetModbusStatusList(status);
    qDebug("modbus Slot: target=%d,type=%x,id=%x,Addr=%x", target, rectype, relayid,
           status.recdata[0]);
}

void modbusstatusthread::idleTick()
{
    // The tick that ends the pause does not poll; polling resumes with the next one.
    if (mPaused) {
        if (++mPauseCount >= mPauseTicks.load()) {
            mPaused = false;
            mPauseCount = 0;
        }
        return;
    }
    // The device list and the device must not change under the poll.
    QMutexLocker locker(&devices_lock);
    const int count = mCurDevicesManager->GetModbusDeviceSize();
    if (count <= 0)
        return;
    if (device *dev = mCurDevicesManager->GetModbusDeviceByIndex(mPollIndex))
        dev->SetModbusRead(1, kPollDelayMs, false);
    // The index moves on even when no device was returned, so a gap cannot stall the round. With
    // three devices, ticks poll 0, 1 and 2, and the third starts the pause.
    ++mPollIndex;
    if (mPollIndex >= count) {
        mPollIndex = 0;
        mPaused = true;
    }
}

void modbusstatusthread::waitForReply(qint64 deadlineMs)
{
    // A deadline already passed returns at once, without asking for a zero or negative wait.
    const qint64 left = deadlineMs - nowMs();
    if (left > 0)
        mStatusList.waitFirst(int(left));
}

void modbusstatusthread::run()
{
    qint64 nextTick = nowMs();
    for (;;) {
        // Replies queued meanwhile stay in the list until an item is configured.
        if (!getHadModbus()) {
            msleep(ulong(mNoModbusMs.load()));
            continue;
        }
        if (const std::optional<tmodbusstatus> reply = ReadModbusStatusListFirst()) {
            // Replies are handled at once and do not count as idle ticks.
            qDebug() << "ModbusStatusChanged thread: " << QThread::currentThread();
            mCurDevicesManager->onCheckModbusStatusChanged(
                reply->target, reply->relayid, reply->port, reply->rectype, reply->recdata[0],
                reply->recdata[1], reply->recdata[2], reply->recdata[3], reply->recdata[4]);
            // The reply was only copied above; it leaves the list after handling, or the next pass
            // would handle it again.
            DelModbusStatusListFirst();
            continue;
        }
        if (nowMs() >= nextTick) {
            idleTick();
            // Counted from the end of the tick, so a late tick is not followed by a burst of
            // catching up.
            nextTick = nowMs() + mTickMs.load();
        }
        waitForReply(nextTick);
    }
}
