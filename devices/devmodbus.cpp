/*
 * Turns configuration rows into register accesses and uses them in both directions. Switching on
 * queues the first write entry, a poll queues the first read entry, and a reply is compared with
 * the entries that are not writes to update the shown state or value. The rows must be in place
 * before any of this works, because the entry list is the only source of addresses, registers and
 * data.
 */
#include "devices/devmodbus.h"

#include "bus/busframe.h"
#include "bus/commanager.h"
#include "devices/relayslot.h"
#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QDebug>
#include <QStringList>

namespace {

// Number of items of a complete row; the last two are read only then.
constexpr int kRowItems = 10;

// A decimal number of the row, or the fallback (with its log line) when the
// text is none.
int decimalItem(const QString &text, const char *name, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        qDebug() << (QByteArray("devModbus ") + name + " is false").constData();
        return fallback;
    }
    qDebug() << (QByteArray("devModbus ") + name + "=").constData() << value;
    return value;
}

uchar hexItem(const QString &text, const char *name)
{
    const uchar value = FirstHexByte(text);
    qDebug() << (QByteArray("devModbus ") + name + "=").constData() << int(value);
    return value;
}

// Two bytes from decimal digit pairs ("0001" gives 0 and 1); missing ones 0.
void decimalPair(const QString &text, const char *name, uchar out[2])
{
    const QByteArray bytes = QString2Dec(text);
    out[0] = bytes.size() > 0 ? uchar(bytes.at(0)) : 0;
    out[1] = bytes.size() > 1 ? uchar(bytes.at(1)) : 0;
    if (!bytes.isEmpty()) {
        qDebug() << "devModbus str:" << text << (QByteArray(" ") + name + "[0]=").constData()
                 << int(out[0]) << (QByteArray(" ") + name + "[1]=").constData() << int(out[1]);
    }
}

} // namespace

devModbus::devModbus()
    : mPannelID(getPannelDeviceID())
    , mComManager(comManager::GetInstance())
{
}

t_modbusctrl devModbus::ParseModbusRow(const QString &privdata)
{
    t_modbusctrl entry;
    entry.ctrltype = uchar(decimalItem(PrivDataValue(privdata, 0), "ctrltype",
                                       t_modbusctrl::kUnknown));
    entry.cmd = hexItem(PrivDataValue(privdata, 1), "cmd");
    // Text that is no number gives port 0, which selects the shorter frame without a port byte.
    entry.port = uchar(decimalItem(PrivDataValue(privdata, 2), "port", 0));
    entry.relay = hexItem(PrivDataValue(privdata, 3), "relay");
    entry.modbusaddr = hexItem(PrivDataValue(privdata, 4), "modbusaddr");
    decimalPair(PrivDataValue(privdata, 5), "modbusreg", entry.modbusreg);
    decimalPair(PrivDataValue(privdata, 6), "modbusdata", entry.modbusdata);
    // The fallback -1 means no reply value is known for "on"; replies then leave the switch state
    // alone.
    entry.modbusstatu = decimalItem(PrivDataValue(privdata, 7), "modbusstatu", -1);
    // The count has to be exactly ten. Any other row keeps datatype 0 and decimallen 0, so its
    // value is shown unscaled.
    if (privdata.split(QLatin1Char(';')).size() == kRowItems) {
        entry.datatype = decimalItem(PrivDataValue(privdata, 8), "datatype", 0);
        // decimallen later indexes the five divisors, so it must stay within 0 to 4; a configured
        // 7 becomes 4.
        entry.decimallen = qBound(0, decimalItem(PrivDataValue(privdata, 9), "decimallen", 0),
                                  kMaxDecimals);
    }
    return entry;
}

int devModbus::SetDeviceAttr(const QString &name, uchar id, const QString &location)
{
    mName = name;
    mId = id;
    mLocation = location;
    return 0;
}

int devModbus::SetDeviceCtrl(int attr, const QString &itemid, const QString &gid,
                             const QString &privdata)
{
    // Each row of a known kind overwrites id, group and kind, so the last such row decides them,
    // while the entries of all rows add up.
    if (attr == kSwitchKind || attr == kSwitchKind2 || attr == kValueKind) {
        this->itemid = itemid;
        this->gid = gid;
        this->attr = attr;
    } else {
        qDebug() << "devModbus.cpp devModbus err ." << attr;
    }
    // A row of another kind still serves as a read or write entry.
    modbusctrls.append(ParseModbusRow(privdata));
    return 0;
}

int devModbus::SetGroupItemStatus(const QString &, int state)
{
    // Changes what is shown without writing to the slave.
    modbus_cur_status = state;
    return 0;
}

int devModbus::SetItemStatus(const QString &itemid, int state)
{
    mLastItemID = itemid;
    qDebug() << "devModbus SetItemStatus..." << itemid;
    if (itemid != this->itemid) {
        mLastItemID = QStringLiteral(" ");
        return -1;
    }
    return SetModbusWrite(state, 0, true);
}

// Entries are searched in the order of the rows. The pointer leads into modbusctrls, so it must
// not be kept across a later SetDeviceCtrl, which appends to that list.
const t_modbusctrl *devModbus::firstEntry(uchar ctrltype) const
{
    for (const t_modbusctrl &entry : modbusctrls) {
        if (entry.ctrltype == ctrltype)
            return &entry;
    }
    return nullptr;
}

void devModbus::queueFrame(const t_modbusctrl &entry, int delay)
{
    // Port 0 leaves the port out of the frame.
    uchar payload[6];
    int length = 0;
    // The optional port shifts everything after it by one byte: the payload is five bytes without
    // it and six with it, and the queued type below has to agree with that choice.
    if (entry.port != 0)
        payload[length++] = entry.port;
    payload[length++] = entry.modbusaddr;
    payload[length++] = entry.modbusreg[0];
    payload[length++] = entry.modbusreg[1];
    payload[length++] = entry.modbusdata[0];
    payload[length++] = entry.modbusdata[1];

    tsenddata queued;
    queued.queue = mComManager->GetCurSendQueue();
    queued.type = entry.port != 0 ? 3 : 2;
    queued.delay = delay;
    // The entry's cmd goes out as the frame type, and the reply is later matched against the same
    // cmd.
    BusFrame::build(queued.data, mPannelID, entry.relay, entry.cmd, payload, length);
    mComManager->AddSendData(queued);
}

// Off is only a change of the shown state and ignores delay and rec. On queues the write entry
// and, with rec set, shows on before the slave has answered; a later matching read reply can
// change that again.
int devModbus::SetModbusWrite(int state, int delay, bool rec)
{
    // Switching off writes nothing to the slave.
    if (state == 0) {
        modbus_cur_status = 0;
        return 0;
    }
    const t_modbusctrl *entry = firstEntry(t_modbusctrl::kWrite);
    if (entry == nullptr) {
        // Nothing can switch the slave on: the item keeps what it shows.
        qDebug() << "devModbus SetModbusWrite: no write entry" << itemid;
        return -1;
    }
    queueFrame(*entry, delay);
    if (rec) {
        modbus_prev_status = modbus_cur_status;
        modbus_cur_status = 1;
    }
    return 0;
}

// Serves the poll: the result is -1 only when there are no rows at all. An item without a read
// entry returns 0 and queues nothing.
int devModbus::SetModbusRead(int, int delay, bool)
{
    if (modbusctrls.isEmpty())
        return -1;
    if (const t_modbusctrl *entry = firstEntry(t_modbusctrl::kRead))
        queueFrame(*entry, delay);
    return 0;
}

void devModbus::onCheckModbusStatusChanged(uchar, uchar relayid, uchar port, uchar rectype,
                                           uchar addr, uchar reg0, uchar reg1, uchar hi, uchar lo)
{
    static const float kDivisors[kMaxDecimals + 1] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
    // The register arrives high byte first and is taken as unsigned: hi 1 and lo 44 give 300.
    const int value = hi * 256 + lo;
    // The loop does not stop at the first match, so when several entries fit one reply, the last
    // of them decides the result.
    for (const t_modbusctrl &entry : modbusctrls) {
        // Write entries are passed over, so the answer to a write is not taken for a reading. The
        // others must agree in board, port, frame type, slave address and both register bytes.
        if (entry.ctrltype == t_modbusctrl::kWrite || entry.relay != relayid
            || entry.port != port || entry.cmd != rectype || entry.modbusaddr != addr
            || entry.modbusreg[0] != reg0 || entry.modbusreg[1] != reg1)
            continue;
        qDebug() << "onCheckModbusStatusChanged find data";
        // With datatype 1 and decimallen 1 a register value of 235 becomes 23.5; with another
        // datatype it stays 235.
        if (attr == kValueKind) {
            qDebug() << "data=" << value;
            // Values of other data types are kept as the slave sends them.
            modbus_val = entry.datatype == 1 ? float(value) / kDivisors[entry.decimallen]
                                             : float(value);
        } else if (attr == kSwitchKind || attr == kSwitchKind2) {
            qDebug() << "data=" << value;
            if (entry.modbusstatu != -1)
                modbus_cur_status = value == entry.modbusstatu ? 1 : 0;
        }
    }
}
