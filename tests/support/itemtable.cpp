#include "itemtable.h"

#include <QMutexLocker>

void ItemTable::addItem(int pageid, const QString &itid, int state)
{
    QMutexLocker lock(&mLock);
    mItems.append(Item{pageid, itid, state, state});
}

void ItemTable::setDeviceState(const QString &itid, int state)
{
    QMutexLocker lock(&mLock);
    for (Item &item : mItems) {
        if (item.itemid == itid)
            item.device = state;
    }
}

QList<ItemTable::Switch> ItemTable::switches() const
{
    QMutexLocker lock(&mLock);
    return mSwitches;
}

int ItemTable::GetItemState(const QString &itid)
{
    QMutexLocker lock(&mLock);
    for (const Item &item : mItems) {
        if (item.itemid == itid)
            return item.device;
    }
    return ChangeItemState::kNoState;
}

int ItemTable::GetItemLocalState(int pageid, const QString &itid)
{
    QMutexLocker lock(&mLock);
    for (const Item &item : mItems) {
        if (item.pageid == pageid && item.itemid == itid)
            return item.shown;
    }
    return ChangeItemState::kNoState;
}

QList<com_iotMetric> ItemTable::GetItemList()
{
    QMutexLocker lock(&mLock);
    QList<com_iotMetric> list;
    for (const Item &item : mItems)
        list.append(com_iotMetric{item.itemid, QString(), item.shown == 0 ? "off" : "on"});
    return list;
}

void ItemTable::doChangeItemShow(const QString &itid, int state)
{
    QMutexLocker lock(&mLock);
    mSwitches.append(Switch{itid, state, QThread::currentThread()});
    const int page = ChangeItemState::pageOfItem(itid);
    for (Item &item : mItems) {
        if (item.itemid != itid)
            continue;
        if (item.pageid == page)
            item.shown = state;
        item.device = state;
    }
}
