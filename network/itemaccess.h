#ifndef ITEMACCESS_H
#define ITEMACCESS_H

// The four item operations through which the message codec reads and switches
// the panel's items. In the panel they are the codec's own ItemState
// controller (ControllerItemAccess); a test or a benchmark can hand the codec
// a small item table instead and run it without the device layer and the bus.

#include "core/changeitemstate.h"

#include <QList>
#include <QString>

class ItemAccess
{
public:
    virtual ~ItemAccess() = default;

    // The device layer's state of the item: 0 off, 1 on, 2 unknown.
    virtual int GetItemState(const QString &itid) = 0;
    // The item's shown state on that page; 2 when the page has no such item.
    virtual int GetItemLocalState(int pageid, const QString &itid) = 0;
    // Every item of every page, in page order: {item id, "", "on" or "off"}.
    virtual QList<com_iotMetric> GetItemList() = 0;
    // The remote switch: the page state of the item, then its device.
    virtual void doChangeItemShow(const QString &itid, int state) = 0;
};

#endif // ITEMACCESS_H
