#ifndef CONTROLLERITEMACCESS_H
#define CONTROLLERITEMACCESS_H

// The codec's item operations in the panel: a ChangeItemState of the codec's
// own, made with the codec and released with it.

#include "network/itemaccess.h"

class ControllerItemAccess : public ItemAccess
{
public:
    ControllerItemAccess();
    ~ControllerItemAccess() override;
    ControllerItemAccess(const ControllerItemAccess &) = delete;
    ControllerItemAccess &operator=(const ControllerItemAccess &) = delete;

    int GetItemState(const QString &itid) override;
    int GetItemLocalState(int pageid, const QString &itid) override;
    QList<com_iotMetric> GetItemList() override;
    void doChangeItemShow(const QString &itid, int state) override;

private:
    ChangeItemState *m_itemState;
};

#endif // CONTROLLERITEMACCESS_H
