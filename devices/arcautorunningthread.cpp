#include "devices/arcautorunningthread.h"

#include "devices/devcaircondi.h"
#include "devices/devicesmanager.h"
#include "devices/shareprovider.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

namespace {
devicesManager *mDevManager = nullptr;
}

arcautorunningthread::arcautorunningthread()
{
    mDevManager = devicesManager::GetInstance();
}

void arcautorunningthread::setPeriodMs(int ms)
{
    QMutexLocker locker(&mPauseLock);
    mPeriodMs.store(ms);
    mPeriodChanged.wakeAll();
}

void arcautorunningthread::run()
{
    for (;;) {
        mIds = GetArcAutoDevid();
        // Units are adjusted on every other pass only.
        if (mSkip) {
            mSkip = false;
        } else {
            for (const uchar id : qAsConst(mIds)) {
                if (GetArcAutoRunning(id))
                    adjust(id);
            }
            mSkip = true;
        }
        pause();
    }
}

void arcautorunningthread::adjust(uchar id)
{
    const QString devid = QStringLiteral("0x") + QString::number(id, 16);
    // Without a reading the room would count as 0 degrees: a heating unit
    // would run gear 3 with the valve open. Such a unit waits for its sensor.
    if (!mDevManager->HasTemperature(devid)) {
        qDebug().noquote() << "thread DID:" << devid << " no room temperature yet";
        return;
    }
    const int target = mDevManager->GetAutoTempture(id);
    const float room = mDevManager->GetTemperature(devid);
    qDebug().noquote() << "thread DID:" << devid << " C_temp:" << room << " D_temp:" << target;

    // d: how far the room is on the wrong side of the target for the mode.
    float d;
    uchar valve;
    if (GetArcCtrlModel(id) == devCAirCondi::kCoolValve) {
        d = room - float(target);
        valve = devCAirCondi::kCoolValve;
    } else {
        d = float(target) - room;
        valve = devCAirCondi::kHeatValve;
    }
    const int last = mDevManager->GetArcAutoCtrl(id);
    qDebug() << "thread delta:" << d << " ctrl:" << last;

    // A unit already running the step of its band is left alone.
    if (d >= 2) {
        if (last != 3) {
            mDevManager->SetArcAutoCtrl(id, 3, 1);
            mDevManager->SetArcAutoCtrl(id, valve, 1);
        }
    } else if (d >= 0) {
        if (last != 2) {
            mDevManager->SetArcAutoCtrl(id, 2, 1);
            mDevManager->SetArcAutoCtrl(id, valve, 1);
        }
    } else if (d >= -1) {
        if (last != 1) {
            mDevManager->SetArcAutoCtrl(id, 1, 1);
            mDevManager->SetArcAutoCtrl(id, valve, 1);
        }
    } else if (last != valve) {
        mDevManager->SetArcAutoCtrl(id, 1, 1);
        mDevManager->SetArcAutoCtrl(id, valve, 0);
    }
}

void arcautorunningthread::pause()
{
    QMutexLocker locker(&mPauseLock);
    QElapsedTimer paused;
    paused.start();
    for (;;) {
        const qint64 left = mPeriodMs.load() - paused.elapsed();
        if (left <= 0)
            return;
        mPeriodChanged.wait(&mPauseLock, ulong(left));
    }
}
