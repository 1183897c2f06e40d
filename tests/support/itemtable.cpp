/*
 * Keeps rows of items in memory and answers the codec's questions from them, while a remote switch
 * writes to the rows and to a record of switches. One mutex guards both lists, so switches may
 * come from other threads. It isn't recursive, so no method may call another locking method while
 * holding it.
 */
#include "itemtable.h"

#include <QMutexLocker>

void ItemTable::addItem(int pageid, const QString &itid, int state)
{
    QMutexLocker lock(&mLock);
    mItems.append(Item{pageid, itid, state, state});
}

// Changes each row with this id and leaves the shown state alone, so a test can make the two
// states differ.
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
    // The shown state decides, not the device state; every value but 0 reads as "on".
    return list;
}

void ItemTable::doChangeItemShow(const QString &itid, int state)
{
    QMutexLocker lock(&mLock);
    // Recorded before the search, so a switch for an unknown id is listed too.
    mSwitches.append(Switch{itid, state, QThread::currentThread()});
    const int page = ChangeItemState::pageOfItem(itid);
    for (Item &item : mItems) {
        if (item.itemid != itid)
            continue;
        // With the id on pages 1 and 2 and pageOfItem() giving 1, both rows get the new device
        // state, but only page 1 gets the new shown state.
        if (item.pageid == page)
            item.shown = state;
        item.device = state;
    }
}

namespace {

class ItemTableView : public ItemAccess
{
public:
    explicit ItemTableView(ItemTable *table)
        : mTable(table)
    {
    }
    int GetItemState(const QString &itid) override { return mTable->GetItemState(itid); }
    int GetItemLocalState(int pageid, const QString &itid) override
    {
        return mTable->GetItemLocalState(pageid, itid);
    }
    QList<com_iotMetric> GetItemList() override { return mTable->GetItemList(); }
    void doChangeItemShow(const QString &itid, int state) override
    {
        mTable->doChangeItemShow(itid, state);
    }

private:
    // Not owned: the table must outlive its views.
    ItemTable *const mTable;
};

} // namespace

std::unique_ptr<ItemAccess> ItemTable::view()
{
    return std::make_unique<ItemTableView>(this);
}
