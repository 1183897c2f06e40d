#ifndef RELAYSLOT_H
#define RELAYSLOT_H

// What the relay-driven device classes share: reading a configuration row's
// private data, a relay's place on its board, and queuing a relay command.

#include <QString>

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

#endif // RELAYSLOT_H
