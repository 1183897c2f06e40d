/*
 * Ties the simulated line to the panel's bus code. Frames recorded by the peer and entries taken
 * from the send queue both go through decodeRelayCommand(), so tests compare the same RelayCommand
 * values whichever way they got them. The waits poll every 5 ms and return false when time runs
 * out.
 */
#include "busrig.h"

#include "devices/shareprovider.h"

#include <QElapsedTimer>
#include <QThread>

QString RelayCommand::toString() const
{
    return QString::asprintf("%d bytes from %02X to %02X type %02X mask %02X value %02X reserve %02X%s",
                             length, source, target, type, mask, value, reserve,
                             checkOk ? "" : " (bad check byte)");
}

// Encodes and decodes the expected command, so a comparison with it also demands a length of 10
// and a right check byte.
RelayCommand relayCommand(uchar source, uchar target, uchar mask, uchar value, uchar reserve)
{
    return decodeRelayCommand(BusPeer::statusFrame(source, target, mask, value, reserve, 1));
}

RelayCommand decodeRelayCommand(const QByteArray &frame)
{
    RelayCommand c;
    c.length = frame.size();
    // A frame that is too short keeps its length for the failure text. The other fields stay 0 and
    // checkOk false.
    if (frame.size() < 10)
        return c;
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    c.source = b[3];
    c.target = b[4];
    c.type = b[5];
    c.mask = b[6];
    c.value = b[7];
    c.reserve = b[8];
    // Length byte 7 belongs to a 10-byte frame: nine bytes under the check, then the check byte.
    c.checkOk = b[2] == 7 && BusPeer::crc8(b, 9) == b[9];
    return c;
}

QList<RelayCommand> relayCommands(const QList<BusPeer::Frame> &frames)
{
    QList<RelayCommand> out;
    for (const BusPeer::Frame &f : frames)
        out << decodeRelayCommand(f.bytes);
    return out;
}

bool startBusOn(const BusPeer &peer, int timeoutMs)
{
    comManager *m = comManager::GetInstance();
    m->setPortName(peer.portName());
    m->comThreadStart();
    QElapsedTimer waited;
    waited.start();
    while (!m->isPortOpen()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool waitUntilSent(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (comManager::GetInstance()->ReadSendData().has_value()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

void clearRelayTable()
{
    // The counter is an int because a uchar wraps from 255 to 0 and would never end the loop.
    for (int board = 0; board < 256; ++board)
        setrelaymapdata(uchar(board), 0x00, 0xFF);
}

QList<tsenddata> takeQueuedEntries()
{
    comManager *m = comManager::GetInstance();
    QList<tsenddata> out;
    // Reading and deleting are separate calls, so a running send thread could come between them.
    while (const std::optional<tsenddata> entry = m->ReadSendData()) {
        out << *entry;
        m->DelSendDataFirst();
    }
    return out;
}

QByteArray entryBytes(const tsenddata &entry)
{
    // The entry's type alone gives its length. An unknown type gives an empty array, which decodes
    // to a command of length 0.
    const int length = entry.type == 1 ? 10 : entry.type == 2 ? 12 : entry.type == 3 ? 13 : 0;
    return QByteArray(reinterpret_cast<const char *>(entry.data), length);
}

QList<RelayCommand> entryCommands(const QList<tsenddata> &entries)
{
    QList<RelayCommand> out;
    for (const tsenddata &entry : entries)
        out << decodeRelayCommand(entryBytes(entry));
    return out;
}

QList<int> entryDelays(const QList<tsenddata> &entries)
{
    QList<int> out;
    for (const tsenddata &entry : entries)
        out << entry.delay;
    return out;
}
