/*
 * Turns configuration text into relay positions, queues relay command frames and keeps the open,
 * close and stop states of a curtain. Configuration rows give the curtain its two relays and its
 * item ids; commands then drive it through the send callback, which must be set before the first
 * of them. A user command shows its item at once, and the relay table corrects that later, on a
 * status frame or at the recheck. Scene steps send without touching the states.
 */
#include "devices/relayslot.h"

#include "bus/busframe.h"
#include "bus/commanager.h"
#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QDebug>
#include <QStringList>
#include <QTimer>

bool t_relayslot::isOn() const
{
    const uchar mask = bit();
    return mask != 0 && getrelaymapdata(relay, mask) != 0;
}

QString PrivDataValue(const QString &privdata, int index)
{
    const QStringList items = privdata.split(QLatin1Char(';'));
    if (index < 0 || index >= items.size())
        return QString();
    const QStringList parts = items.at(index).split(QLatin1Char(':'));
    return parts.size() >= 2 ? parts.at(1) : QString();
}

t_relayrow ParseRelayRow(const QString &privdata)
{
    t_relayrow row;
    row.boardText = PrivDataValue(privdata, 0);
    row.numberText = PrivDataValue(privdata, 1);
    row.board = FirstHexByte(row.boardText);
    row.number = FirstHexByte(row.numberText);
    row.slot.relay = row.board;
    // Relay numbers count from 1 and bits from 0: number 3 gives index 2 and so mask 0x04. A
    // missing number or board gives index 8, whose mask is 0, and so does a number above 8.
    row.slot.relayindex = (row.number != 0 && row.board != 0) ? uchar(row.number - 1) : uchar(8);
    return row;
}

int QueueRelayFrame(comManager *manager, uchar source, uchar board, uchar mask, uchar value,
                    uchar reserve, int delay)
{
    const uchar payload[3] = {mask, value, reserve};
    tsenddata entry;
    entry.queue = manager->GetCurSendQueue();
    entry.type = 1;
    entry.delay = delay;
    BusFrame::build(entry.data, source, board, BusFrame::kTypeRelay, payload, 3);
    return manager->AddSendData(entry);
}

int QueueRelayPulse(comManager *manager, uchar source, const t_relayslot &relay, uchar pulse,
                    int delay)
{
    // Using the bit as both mask and value selects this relay alone and asks for it on: index 2
    // sends 0x04 twice. A missing relay sends 0 for both and so selects nothing.
    return QueueRelayFrame(manager, source, relay.relay, relay.bit(), relay.bit(), pulse, delay);
}

void t_curtain::configure(int firstKind, int kindCount, int attr, const QString &itemid,
                          const QString &gid, const QString &privdata)
{
    const t_relayrow row = ParseRelayRow(privdata);
    const QByteArray source = QByteArray(name) + ".cpp";
    qDebug() << (source + " relay=").constData() << int(row.board);
    qDebug() << (source + " relayindex=").constData() << int(row.number);
    // The distance from firstKind is the item: with firstKind 10 and kindCount 2, kind 11 is close
    // and kind 12 is refused. The check against kItems keeps a larger kindCount from reaching past
    // the array.
    const int item = attr - firstKind;
    if (item < 0 || item >= kindCount || item >= kItems) {
        qDebug() << (source + " SetDeviceCtrl err .").constData() << attr;
        return;
    }
    items[item].itemid = itemid;
    items[item].gid = gid;
    if (item == Open)
        open = row.slot;
    else if (item == Close)
        close = row.slot;
}

int t_curtain::find(const QString &itemid) const
{
    for (int item = 0; item < kItems; ++item) {
        if (items[item].owns(itemid))
            return item;
    }
    return NoItem;
}

int t_curtain::actionItem(const QString &action)
{
    if (action == QLatin1String("open"))
        return Open;
    if (action == QLatin1String("close"))
        return Close;
    if (action == QLatin1String("stop"))
        return Stop;
    return NoItem;
}

int t_curtain::userCommand(QObject *owner, const QString &itemid)
{
    lastItemID = itemid;
    qDebug() << (QByteArray(name) + " SetItemStatus...").constData() << itemid;
    const int item = find(itemid);
    if (item == NoItem) {
        // Forgets the previous command, so that a recheck still pending finds no item and leaves
        // the states alone.
        lastItemID = QStringLiteral(" ");
        return -1;
    }
    send(item, 0);
    record(item);
    // The slot is looked up by name at run time, so the owner must declare it under exactly this
    // name. Earlier timers are not cancelled: two commands within two seconds give two rechecks,
    // and both judge the later item.
    QTimer::singleShot(kDeviceRecheckMs, owner, SLOT(onCheckTimeout()));
    return 0;
}

int t_curtain::sceneCommand(const QString &action, int delay)
{
    const int item = actionItem(action);
    if (item == NoItem)
        return -1;
    send(item, delay);
    return 0;
}

void t_curtain::record(int item)
{
    for (int i = 0; i < kItems; ++i) {
        items[i].prev_status = items[i].cur_status;
        items[i].cur_status = i == item ? 1 : 0;
    }
}

// The states come from the relay table, not from the frame, so the table must already hold the
// frame's bits when this is called.
void t_curtain::onStatusFrame(uchar id, uchar board)
{
    if (!fromBoard(board))
        return;
    qDebug("%s onCheckStatusChanged.at time..%2X", name, id);
    const bool o = open.isOn();
    const bool c = close.isOn();
    const int shown = o && !c ? Open : !o && c ? Close : Stop;
    for (int i = 0; i < kItems; ++i)
        items[i].cur_status = i == shown ? 1 : 0;
}

void t_curtain::recheckLast()
{
    const int item = find(lastItemID);
    if (item == NoItem)
        return;
    const bool o = open.isOn();
    const bool c = close.isOn();
    // Stop is in place only with both relays off. Unlike a status frame, a mismatch shows no other
    // item instead: after an open command with both relays still off, all three items go to 0.
    const bool inPlace = item == Open ? o && !c : item == Close ? !o && c : !o && !c;
    for (int i = 0; i < kItems; ++i)
        items[i].cur_status = i == item && inPlace ? 1 : 0;
}

int t_curtain::status(const QString &itemid) const
{
    const int item = find(itemid);
    // 2 tells the caller that the item belongs to another device, as distinct from 0 for off.
    return item == NoItem ? 2 : items[item].cur_status;
}

QString t_curtain::groupId(const QString &itemid) const
{
    const int item = find(itemid);
    return item == NoItem ? QString() : items[item].gid;
}

int t_curtain::setShown(const QString &itemid, int state)
{
    const int item = find(itemid);
    if (item == NoItem)
        return -1;
    // Changes what is shown for this one item; no frame is queued and the other two items keep
    // their states.
    items[item].cur_status = state;
    return 0;
}

int t_curtain::sceneStatus(const QString &action) const
{
    const int wanted = actionItem(action);
    if (wanted == NoItem)
        return 2;
    for (int i = 0; i < kItems; ++i) {
        // All three items have to match: open and stop both at 1 answer 0 for "open".
        if (items[i].cur_status != (i == wanted ? 1 : 0))
            return 0;
    }
    return 1;
}
