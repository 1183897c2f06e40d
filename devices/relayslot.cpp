#include "devices/relayslot.h"

#include "bus/busframe.h"
#include "bus/commanager.h"
#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QStringList>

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
