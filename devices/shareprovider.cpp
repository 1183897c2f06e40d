/*
 * Holds the state shared by the device layer's threads in one heap object and reaches it through
 * short get and set functions. The maps, the relay table and the current item id have a read-write
 * lock each, single values are atomics, and the sensor queue does its own locking. No function
 * here holds two of the read-write locks at once, and results are returned as copies, so no
 * reference to guarded data leaves a lock. Looking up an unknown key gives a default and adds no
 * entry.
 */
#include "devices/shareprovider.h"

#include "bus/lockedqueue.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <atomic>

namespace {

// The shared state lives on the heap and is never freed: the bus threads run
// until the process ends and may still touch it while static objects are
// being destroyed.
struct SharedState
{
    QReadWriteLock rw_relaymap_lock;
    uchar relaymap[256] = {};

    std::atomic<uchar> mCurSeason{1};
    std::atomic<uchar> mPannelDeviceID{1};

    QReadWriteLock rw_reservebyte_lock;
    QHash<int, uchar> mComReserveByte;

    std::atomic<bool> isHadModbus{false};
    std::atomic<bool> isHadCanHumiture{false};

    LockedQueue<t_humiture> humture_list; // guarded by its own humiture lock

    QReadWriteLock rw_arcauto_lock;
    QMap<uchar, bool> mAutoRuningMap;

    QReadWriteLock rw_ctrlmodel_lock;
    QMap<uchar, uchar> mCtrlModelMap;

    QReadWriteLock CurScene_lock;
    QString mCurSceneItemID;
};

// The local static is built on first use, exactly once even if several threads arrive together, so
// static initialisers in other files may call in before stateBuilt is set.
SharedState &state()
{
    static SharedState *const s = new SharedState;
    return *s;
}

// Build the state before main, as the rest of the device layer expects.
[[maybe_unused]] const bool stateBuilt = (state(), true);

constexpr uchar kDefaultSeason = 1;
constexpr uchar kDefaultControlModel = 4; // cool

} // namespace

int setrelaymapdata(uchar id, uchar value, uchar mask)
{
    // The old byte is read and rewritten under one write lock, so that two updates of the same
    // board can't lose each other's bits. With 0x05 stored, value 0x02 and mask 0x03 give 0x06:
    // bits 0 and 1 come from the value, bit 2 stays.
    SharedState &s = state();
    QWriteLocker locker(&s.rw_relaymap_lock);
    // Boards report their whole relay byte; only the masked bits change.
    s.relaymap[id] = uchar((value & mask) | (s.relaymap[id] & ~mask));
    return 0;
}

int getrelaymapdata(uchar id, uchar mask)
{
    SharedState &s = state();
    QReadLocker locker(&s.rw_relaymap_lock);
    // The bits keep their places: 0x06 stored and mask 0x04 give 4, not 1. Test the result against
    // 0.
    return s.relaymap[id] & mask;
}

uchar getSenceSeason()
{
    const uchar season = state().mCurSeason.load();
    // A second guard behind the setter's refusal of 0, so that callers can count on a season of at
    // least 1.
    return season == 0 ? kDefaultSeason : season;
}

int setSenceSeason(uchar season)
{
    if (season == 0)
        return -1;
    state().mCurSeason.store(season);
    return 0;
}

uchar getPannelDeviceID()
{
    const uchar id = state().mPannelDeviceID.load();
    return id == 0 ? 1 : id;
}

int setPannelDeviceID(uchar id)
{
    if (id == 0)
        return -1;
    state().mPannelDeviceID.store(id);
    return 0;
}

int setComReserveByte(int key, uchar value)
{
    SharedState &s = state();
    QWriteLocker locker(&s.rw_reservebyte_lock);
    s.mComReserveByte.insert(key, value);
    return 0;
}

int getComReserveByte(int key)
{
    SharedState &s = state();
    QReadLocker locker(&s.rw_reservebyte_lock);
    // Board 0x12 with mask 0x04 has the key 18 * 256 + 4 = 4612. A key that was never stored reads
    // as 0.
    return s.mComReserveByte.value(key, 0);
}

void setHadModbus(bool had)
{
    state().isHadModbus.store(had);
}

bool getHadModbus()
{
    return state().isHadModbus.load();
}

void setHadCanHumiture(bool had)
{
    state().isHadCanHumiture.store(had);
}

bool getHadCanHumiture()
{
    return state().isHadCanHumiture.load();
}

void onHumitureChanged(uchar id, uchar sign, uchar tempInt, uchar tempDec, uchar humiInt,
                       uchar humiDec)
{
    qDebug() << "Slot: onHumitureChanged";
    t_humiture reading;
    reading.id = id;
    reading.sign = sign;
    reading.tempInt = tempInt;
    reading.tempDec = tempDec;
    reading.humiInt = humiInt;
    reading.humiDec = humiDec;
    SetHumitureList(reading);
}

int SetHumitureList(const t_humiture &reading)
{
    state().humture_list.append(reading);
    return 0;
}

std::optional<t_humiture> ReadHumitureListFirst()
{
    // Reading leaves the entry queued, so the reader must call DelHumitureListFirst when done or
    // it gets the same reading again. The two calls are not one step, which suits a single reader.
    return state().humture_list.first();
}

int DelHumitureListFirst()
{
    return state().humture_list.removeFirst();
}

int AddArcAutoDevice(uchar id, bool running)
{
    // Adding is the same as setting: an id added twice keeps one entry, with the later flag.
    return SetArcAutoRunning(id, running);
}

int SetArcAutoRunning(uchar id, bool running)
{
    SharedState &s = state();
    QWriteLocker locker(&s.rw_arcauto_lock);
    s.mAutoRuningMap.insert(id, running);
    return 0;
}

bool GetArcAutoRunning(uchar id)
{
    SharedState &s = state();
    QReadLocker locker(&s.rw_arcauto_lock);
    return s.mAutoRuningMap.value(id, false);
}

QList<uchar> GetArcAutoDevid()
{
    SharedState &s = state();
    QReadLocker locker(&s.rw_arcauto_lock);
    // Lists each registered id in ascending order, including those whose flag is false; use
    // GetArcAutoRunning to tell them apart.
    return s.mAutoRuningMap.keys();
}

int AddArcCtrlModel(uchar id, uchar model)
{
    return SetArcCtrlModel(id, model);
}

int SetArcCtrlModel(uchar id, uchar model)
{
    SharedState &s = state();
    QWriteLocker locker(&s.rw_ctrlmodel_lock);
    s.mCtrlModelMap.insert(id, model);
    return 0;
}

uchar GetArcCtrlModel(uchar id)
{
    SharedState &s = state();
    QReadLocker locker(&s.rw_ctrlmodel_lock);
    return s.mCtrlModelMap.value(id, kDefaultControlModel);
}

QString getCurSceneItemID()
{
    SharedState &s = state();
    QReadLocker locker(&s.CurScene_lock);
    // The copy is made while the lock is held, so a later change of the current item doesn't
    // affect the caller's string.
    return s.mCurSceneItemID;
}

void setCurSceneItemID(const QString &itemid)
{
    SharedState &s = state();
    QWriteLocker locker(&s.CurScene_lock);
    s.mCurSceneItemID = itemid;
}
