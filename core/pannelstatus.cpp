#include "core/pannelstatus.h"

#include "devices/devicesmanager.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSound>

#include <optional>
#include <utility>

namespace {

const int kRestore = 1;
const int kSave = 0;

} // namespace

// The click lives in a static library; naming its resource here keeps it in
// every program that uses the model. (Outside the namespace: the macro
// declares the resource's global initialiser.)
static void initKeySoundResource()
{
    Q_INIT_RESOURCE(keysound);
}

pannelstatus *pannelstatus::m_Status = nullptr;
QSound *pannelstatus::keybells = nullptr;

pannelstatus *pannelstatus::GetInstance()
{
    if (m_Status == nullptr) {
        m_Status = new pannelstatus;
        initKeySoundResource();
        // Without an audio device the sound effect only reports that it
        // could not connect; play() returns at once either way.
        keybells = new QSound(QLatin1String(kKeySoundFile));
        keybells->play();
    }
    return m_Status;
}

pannelstatus::pannelstatus()
    : mDevRegistry(devicesManager::GetInstance())
{
}

void pannelstatus::KeyStatusSound()
{
    keybells->play();
}

t_pageset *pannelstatus::findPage(int pageid)
{
    for (t_pageset &page : mPageList) {
        if (page.pageid == pageid)
            return &page;
    }
    return nullptr;
}

std::optional<t_itemset> pannelstatus::lookup(int pageid, const QString &itid) const
{
    QMutexLocker locker(&mPagesLock);
    for (const t_pageset &page : mPageList) {
        if (page.pageid != pageid)
            continue;
        for (const t_itemset &item : page.itemsets) {
            if (item.itemid == itid)
                return item;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

t_itemset *pannelstatus::findItem(t_pageset *page, const QString &itid)
{
    if (page == nullptr)
        return nullptr;
    for (t_itemset &item : page->itemsets) {
        if (item.itemid == itid)
            return &item;
    }
    return nullptr;
}

void pannelstatus::syncPage(t_pageset *page, const QString &itid, int mode)
{
    if (page == nullptr)
        return;
    for (t_itemset &item : page->itemsets) {
        if (item.itemid == itid)
            continue;
        if (mode == kRestore)
            item.status = item.laststatus;
        else
            item.laststatus = item.status;
    }
}

void pannelstatus::initPannelItemStatus(int pageid, const QString &itid, int status, int itemattr)
{
    QMutexLocker locker(&mPagesLock);
    const t_itemset fresh{itid, status, status, itemattr};
    t_pageset *page = findPage(pageid);
    if (page == nullptr) {
        mPageList.append(t_pageset{pageid, {fresh}});
        return;
    }
    if (t_itemset *item = findItem(page, itid)) {
        item->status = status;
        item->laststatus = status;
        return;
    }
    page->itemsets.append(fresh);
}

int pannelstatus::readState(int pageid, const QString &itid, int t_itemset::*field,
                            const char *logLabel) const
{
    const std::optional<t_itemset> item = lookup(pageid, itid);
    if (!item)
        return kNoState;
    const int state = (*item).*field;
    qDebug().noquote() << QLatin1String(logLabel) + itid << state;
    return state;
}

int pannelstatus::getItemStatus(int pageid, const QString &itid) const
{
    return readState(pageid, itid, &t_itemset::status, "getItemLocalStatus ");
}

int pannelstatus::getItemLastStatus(int pageid, const QString &itid) const
{
    return readState(pageid, itid, &t_itemset::laststatus, "getItemLastStatus ");
}

void pannelstatus::setItemStatus(int pageid, const QString &itid, int status)
{
    QMutexLocker locker(&mPagesLock);
    t_pageset *page = findPage(pageid);
    t_itemset *item = findItem(page, itid);
    if (item == nullptr)
        return;
    const int old = item->status;
    if (item->itemattr != kPowerItemKind) {
        item->status = status;
        return;
    }
    // A power item follows only a real change to on or off.
    if ((status == 1 && old != 1) || (status == 0 && old != 0)) {
        item->laststatus = old;
        item->status = status;
        syncPage(page, itid, status == 1 ? kSave : kRestore);
    }
}

void pannelstatus::syncPowerItemStatus(int pageid, const QString &itid, int mode)
{
    QMutexLocker locker(&mPagesLock);
    syncPage(findPage(pageid), itid, mode);
}

void pannelstatus::SetArcPowerOff(int pageid, const QString &itid)
{
    QList<Action> actions;
    {
        QMutexLocker locker(&mPagesLock);
        t_pageset *page = findPage(pageid);
        t_itemset *power = findItem(page, itid);
        if (power == nullptr)
            return;
        // State 1 of a power item's device means switched off.
        power->laststatus = 1;
        power->status = 0;
        syncPage(page, itid, kSave);
        actions << Action{true, itid, 1} << Action{false, itid, 1};
    }
    run(actions);
}

void pannelstatus::SetArcPowerOn(int pageid, const QString &itid)
{
    QList<Action> actions;
    {
        QMutexLocker locker(&mPagesLock);
        t_pageset *page = findPage(pageid);
        if (page == nullptr)
            return;
        // The walk decides the order of the pushes and the command: items
        // before the power item are pushed before it is switched. The restore
        // leaves the last states as they were, so every item that was on
        // before the page went off is pushed, wherever it stands.
        for (int i = 0; i < page->itemsets.size(); ++i) {
            const t_itemset &item = page->itemsets.at(i);
            if (item.itemid != itid) {
                if (item.laststatus == 1)
                    actions << Action{false, item.itemid, 1};
                continue;
            }
            page->itemsets[i].laststatus = 0;
            page->itemsets[i].status = 1;
            syncPage(page, itid, kRestore);
            actions << Action{true, itid, 0} << Action{false, itid, 0};
        }
    }
    run(actions);
}

void pannelstatus::run(const QList<Action> &actions)
{
    for (const Action &action : actions) {
        if (action.command)
            mDevRegistry->SetItemState(action.itemid, action.state);
        else
            onItemStateChanged(action.itemid, action.state);
    }
}

void pannelstatus::onItemStateChanged(const QString &itid, int state)
{
    qDebug().noquote() << itid + QStringLiteral(" item states change");
    if (mStatePush)
        mStatePush(itid, state);
}

void pannelstatus::setStatePush(StatePush push)
{
    mStatePush = std::move(push);
}

QList<t_pageset> pannelstatus::pages() const
{
    // A plain copy of the list would share its pages and items with the
    // model (Qt's implicit sharing) until the GUI thread's next change, which
    // then writes in place once the reader has let go of its copy, without
    // anything that orders the two. The copy that leaves the lock shares
    // nothing with the model.
    QMutexLocker locker(&mPagesLock);
    QList<t_pageset> copy;
    copy.reserve(mPageList.size());
    for (const t_pageset &page : mPageList) {
        t_pageset own = page;
        own.itemsets = QList<t_itemset>(page.itemsets.cbegin(), page.itemsets.cend());
        copy.append(own);
    }
    return copy;
}
