#ifndef RELAYSLOT_H
#define RELAYSLOT_H

// What the relay-driven device classes share: reading a configuration row's
// private data, a relay's place on its board, and queuing a relay command.

#include <QString>

#include <functional>

class QObject;
class comManager;

// How long after a command a device re-derives its state from the relay table.
constexpr int kDeviceRecheckMs = 2000;

// One relay: its board's bus address and its index on the board. Index 8
// (or more) means no relay: such a relay is never switched and never on.
struct t_relayslot
{
    uchar relay = 0;
    uchar relayindex = 8;

    uchar bit() const { return relayindex < 8 ? uchar(1u << relayindex) : uchar(0); }
    // True when the relay table shows this relay on; a missing relay never is.
    bool isOn() const;
};

// The first two values of a relay row: board address and relay number.
struct t_relayrow
{
    QString boardText;  // value 0 as written
    QString numberText; // value 1 as written
    uchar board = 0;
    uchar number = 0; // counted from 1; 0 when missing
    t_relayslot slot;
};

// Value of the item at `index` of a private data text: items are separated by
// ";" and a value runs from an item's first ":" to its next ":" (or the end).
QString PrivDataValue(const QString &privdata, int index);

t_relayrow ParseRelayRow(const QString &privdata);

// Queues one relay command frame (type 1) with its own sequence number.
int QueueRelayFrame(comManager *manager, uchar source, uchar board, uchar mask, uchar value,
                    uchar reserve, int delay);

// Reserve byte of a relay command to a pulse curtain's board: which pulse the
// board gives its relays.
constexpr uchar kPulseOpen = 1;
constexpr uchar kPulseClose = 2;
constexpr uchar kPulseStop = 3;

// Queues a pulse of one relay: its bit as mask and value, the pulse as reserve.
int QueueRelayPulse(comManager *manager, uchar source, const t_relayslot &relay, uchar pulse,
                    int delay);

// One switchable item of a device: its ids and its state (0 off, 1 on).
struct t_itemslot
{
    QString itemid;
    QString gid;
    int cur_status = 0;
    int prev_status = 0;

    // An item that no configuration row named belongs to nobody.
    bool owns(const QString &id) const { return !itemid.isEmpty() && id == itemid; }
};

// What the three curtain classes share: an opening and a closing relay, the
// items open, close and stop, and how their states follow commands, the
// boards' status frames and the rechecks. Normally exactly one item shows 1.
struct t_curtain
{
    enum Item { Open = 0, Close = 1, Stop = 2, NoItem = -1 };
    static constexpr int kItems = 3;

    // name: the curtain class, which begins its log lines.
    explicit t_curtain(const char *name) : name(name) {}

    const char *name;
    // Queues the frames that drive the curtain to an item; set by the class.
    std::function<void(int item, int delay)> send;
    t_relayslot open;
    t_relayslot close;
    t_itemslot items[kItems];
    // Item id of the last command; " " after a command for a foreign item.
    QString lastItemID;

    // Takes a configuration row: kinds firstKind, firstKind + 1, ... name the
    // items open, close and stop (only the first kindCount of them); a
    // direction row also gives its relay.
    void configure(int firstKind, int kindCount, int attr, const QString &itemid,
                   const QString &gid, const QString &privdata);

    bool oneBoard() const { return open.relay == close.relay; }
    bool fromBoard(uchar board) const { return board == open.relay || board == close.relay; }

    // The first of open, close and stop that owns the item id.
    int find(const QString &itemid) const;
    // "open", "close" and "stop" (exactly) name an item; other texts none.
    static int actionItem(const QString &action);

    // A command on an item id from the user interface, the timers or a
    // remote request: the item decides the direction, whatever state is
    // asked for. Sends, shows the item at once and arms the recheck (the
    // owner's onCheckTimeout slot); -1 for an item the curtain doesn't own.
    int userCommand(QObject *owner, const QString &itemid);
    // A scene step: sends with the step's pause and records nothing; -1 for
    // a text that is no curtain action.
    int sceneCommand(const QString &action, int delay);
    // A command was carried out for the user: the item shows 1, the others 0.
    void record(int item);

    // A relay status frame from a board of the curtain (id: the device id,
    // for the log): the state the relay table gives is shown: open alone on
    // is open, close alone on is close, anything else is stop. Previous
    // states stay.
    void onStatusFrame(uchar id, uchar board);
    // The recheck of the last commanded item: only it may stay at 1, and only
    // when the relays are where it sent them.
    void recheckLast();

    int status(const QString &itemid) const;
    QString groupId(const QString &itemid) const;
    int setShown(const QString &itemid, int state);
    // 1 when the curtain shows exactly the action's item, 0 when not, 2 for
    // a text that is no curtain action.
    int sceneStatus(const QString &action) const;
};

#endif // RELAYSLOT_H
