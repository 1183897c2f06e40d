#ifndef PANNELSTATUS_H
#define PANNELSTATUS_H

// The states that each page's buttons show, apart from the device layer's own
// view of the devices: a list of pages, each with its items. A page power item
// (item kind 17) switches the whole page: switching it off remembers the
// states of the page's other items and switching it on brings them back. The
// same singleton owns the key-click sound.
//
// Threads: the GUI thread sets and reads the model, the LAN session workers
// read it. Every operation holds mPagesLock while it touches the pages and
// releases it before it calls out (device commands, state pushes), so no other
// lock is ever taken under it. Pages and items go out only as copies.

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

class devicesManager;
class QSound;

// One item of a page.
struct t_itemset
{
    QString itemid;
    int status = 0;     // shown state: 0 off, 1 on, 2 none (any value is kept)
    int laststatus = 0; // remembered state while the page's power item is off
    int itemattr = 0;   // item kind; 17 marks the page power item
};

// One page, its items in the order they were added.
struct t_pageset
{
    int pageid = 0;
    QList<t_itemset> itemsets;
};

class pannelstatus
{
public:
    static constexpr int kPowerItemKind = 17;
    // Absent pages and items read as this state.
    static constexpr int kNoState = 2;
    // Compiled into the program's resources.
    static constexpr const char *kKeySoundFile = ":/wav/keysound.wav";

    // The model, created on the first call (which also creates the device
    // registry and plays the key click once, the click heard at start-up).
    static pannelstatus *GetInstance();

    pannelstatus(const pannelstatus &) = delete;
    pannelstatus &operator=(const pannelstatus &) = delete;

    // One key click per call. Never blocks, also without an audio device.
    void KeyStatusSound();

    // Adds the item (and its page when new); a known item takes status as its
    // state and last state and keeps its kind.
    void initPannelItemStatus(int pageid, const QString &itid, int status, int itemattr);
    int getItemStatus(int pageid, const QString &itid) const;
    int getItemLastStatus(int pageid, const QString &itid) const;
    // Sets the shown state. On a power item, 1 saves the page's other items
    // and 0 restores them; no device command, no push.
    void setItemStatus(int pageid, const QString &itid, int status);
    // On the page, every item but itid: mode 1 restores (state = last state),
    // any other mode saves (last state = state).
    void syncPowerItemStatus(int pageid, const QString &itid, int mode);

    // The power item's own road: the page goes off (the power item's device
    // gets 1) or comes back on (its device gets 0), with the state pushes.
    void SetArcPowerOff(int pageid, const QString &itid);
    void SetArcPowerOn(int pageid, const QString &itid);

    // Pushes one item state to the connected LAN clients through the push
    // installed with setStatePush; without one the push is only logged.
    void onItemStateChanged(const QString &itid, int state);
    // Where the pushes go. Installed once, in the GUI thread, before any
    // push and before any other thread reads the model.
    using StatePush = std::function<void(const QString &itid, int state)>;
    void setStatePush(StatePush push);

    // A copy of every page, in model order.
    QList<t_pageset> pages() const;

private:
    pannelstatus();

    // A device command or a state push, recorded under the lock and carried
    // out after it.
    struct Action
    {
        bool command = false; // true: SetItemState on the registry; false: push
        QString itemid;
        int state = 0;
    };
    void run(const QList<Action> &actions);

    // First page with the id, first item in it with the id; null when absent.
    // Callers of these three hold mPagesLock.
    t_pageset *findPage(int pageid);
    // A copy of the item, taken under the lock.
    std::optional<t_itemset> lookup(int pageid, const QString &itid) const;
    // One field of the item, logged with the label; kNoState when absent.
    int readState(int pageid, const QString &itid, int t_itemset::*field,
                  const char *logLabel) const;
    static t_itemset *findItem(t_pageset *page, const QString &itid);
    static void syncPage(t_pageset *page, const QString &itid, int mode);

    static pannelstatus *m_Status;
    static QSound *keybells;

    QList<t_pageset> mPageList;
    devicesManager *mDevRegistry;
    StatePush mStatePush;
    mutable QMutex mPagesLock;
};

#endif // PANNELSTATUS_H
