#ifndef BUSRIG_H
#define BUSRIG_H

// Glue between the bus peer and the panel's bus: starting the bus threads on
// the peer's line, reading relay commands back, and taking queued entries
// straight from the send queue in processes that don't start the threads.

#include "bus/commanager.h"
#include "buspeer.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct RelayCommand
{
    int length = 0; // whole frame, in bytes
    uchar source = 0;
    uchar target = 0;
    uchar type = 0;
    uchar mask = 0;
    uchar value = 0;
    uchar reserve = 0;
    bool checkOk = false;

    bool operator==(const RelayCommand &o) const
    {
        return length == o.length && source == o.source && target == o.target && type == o.type
            && mask == o.mask && value == o.value && reserve == o.reserve && checkOk == o.checkOk;
    }
    // "to 05 mask 04 value 04 reserve 00" and the like, for readable failures.
    QString toString() const;
};

// A well-formed 10-byte relay command from source to target.
RelayCommand relayCommand(uchar source, uchar target, uchar mask, uchar value, uchar reserve = 0);
RelayCommand decodeRelayCommand(const QByteArray &frame);
QList<RelayCommand> relayCommands(const QList<BusPeer::Frame> &frames);

// Sets the panel's port to the peer's line, starts the bus threads (once per
// process) and waits until the port is open.
bool startBusOn(const BusPeer &peer, int timeoutMs = 5000);

// Waits until the send thread has taken every queued frame off the queue.
bool waitUntilSent(int timeoutMs = 5000);
// Every relay of every board reads off in the relay table.
void clearRelayTable();

// Removes and returns every entry of the send queue (only for processes in
// which the send thread does not run).
QList<tsenddata> takeQueuedEntries();
QByteArray entryBytes(const tsenddata &entry);
// The relay commands and the pauses of queued entries, in queue order.
QList<RelayCommand> entryCommands(const QList<tsenddata> &entries);
QList<int> entryDelays(const QList<tsenddata> &entries);

namespace QTest {
template <typename T> char *toString(const T &);
template <> inline char *toString(const RelayCommand &c)
{
    return qstrdup(c.toString().toLatin1().constData());
}
} // namespace QTest

#endif // BUSRIG_H
