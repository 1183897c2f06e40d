#ifndef ITEMTABLE_H
#define ITEMTABLE_H

// A small item table in place of the device layer, for the message codec:
// each item has a page, a shown (page) state and a device state. Remote
// switches change both, as the panel's controller does, and are recorded
// with the thread that carried them out.

#include "network/itemaccess.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class ItemTable : public ItemAccess
{
public:
    struct Switch
    {
        QString itemid;
        int state = 0;
        QThread *thread = nullptr;
    };

    // An item on a page; the device state starts as the shown state.
    void addItem(int pageid, const QString &itid, int state);
    // The device layer's own state, apart from the page.
    void setDeviceState(const QString &itid, int state);

    QList<Switch> switches() const;

    // Item operations that reach this table, for a codec that owns its
    // operations while the table outlives it (one codec per MQTT message).
    std::unique_ptr<ItemAccess> view();

    int GetItemState(const QString &itid) override;
    int GetItemLocalState(int pageid, const QString &itid) override;
    QList<com_iotMetric> GetItemList() override;
    void doChangeItemShow(const QString &itid, int state) override;

private:
    struct Item
    {
        int pageid = 0;
        QString itemid;
        int shown = 0;
        int device = 0;
    };

    mutable QMutex mLock;
    QList<Item> mItems;
    QList<Switch> mSwitches;
};

#endif // ITEMTABLE_H
