#include "network/controlleritemaccess.h"

#include "network/composeandparsedata.h"

#include <QCoreApplication>

ControllerItemAccess::ControllerItemAccess()
    : m_itemState(new ChangeItemState())
{
}

ControllerItemAccess::~ControllerItemAccess()
{
    // The controller belongs to the thread that made the codec, which need not
    // be the one releasing it: let that thread's event loop delete it.
    if (QCoreApplication::instance())
        m_itemState->deleteLater();
    else
        delete m_itemState;
}

int ControllerItemAccess::GetItemState(const QString &itid)
{
    return m_itemState->GetItemState(itid);
}

int ControllerItemAccess::GetItemLocalState(int pageid, const QString &itid)
{
    return m_itemState->GetItemLocalState(pageid, itid);
}

QList<com_iotMetric> ControllerItemAccess::GetItemList()
{
    return m_itemState->GetItemList();
}

void ControllerItemAccess::doChangeItemShow(const QString &itid, int state)
{
    m_itemState->doChangeItemShow(itid, state);
}

// Here rather than with the rest of the codec: the codec itself needs none of
// the controller, so its tests and fuzzers build without the panel core.
ComposeAndParseData::ComposeAndParseData()
    : ComposeAndParseData(std::make_unique<ControllerItemAccess>())
{
}
