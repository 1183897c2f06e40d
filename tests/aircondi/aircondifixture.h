#ifndef AIRCONDIFIXTURE_H
#define AIRCONDIFIXTURE_H

// Air-conditioner configuration rows and frame lists written the short way:
// "02:18>08/04" is a relay command from the panel (address 1) to board 02
// with mask 18, value 08 and reserve 04 (reserve 00 when left out).

#include "busrig.h"
#include "devices/devicesmanager.h"

#include <QString>
#include <QStringList>

namespace aircondi {

constexpr uchar kPanel = 0x01;

struct Relay
{
    int board = 0;
    int number = 0; // from 1; 0 leaves the row out
};

// Item id of a unit's item: unit 3, kind 15 (cool) gives "0x0315".
inline QString itemId(int unit, int kind)
{
    return QStringLiteral("0x0%1%2").arg(unit).arg(kind);
}

inline QString relayRow(const Relay &r)
{
    return QStringLiteral("relay:0x%1;index:0x%2")
        .arg(r.board, 2, 16, QLatin1Char('0'))
        .arg(r.number, 2, 16, QLatin1Char('0'));
}

// Rows of kinds 11 to 17 for one unit; relays with number 0 get no row.
inline void addUnit(uchar id, int unit, Relay sp1, Relay sp2, Relay sp3, Relay cool, Relay heat)
{
    devicesManager *registry = devicesManager::GetInstance();
    const QString name = QStringLiteral("fan coil %1").arg(unit);
    const Relay relays[7] = {sp1, sp2, sp3, {0, 0}, cool, heat, {0, 0}};
    for (int kind = 11; kind <= 17; ++kind) {
        const Relay &r = relays[kind - 11];
        const bool hasRelay = kind != 14 && kind != 17;
        if (hasRelay && r.number == 0)
            continue;
        registry->InitDevicesData(name, id, QStringLiteral("room"), 2, itemId(unit, kind),
                                  QStringLiteral("g%1").arg(unit), kind,
                                  hasRelay ? relayRow(r) : QStringLiteral("relay:0x00;index:0x00"));
    }
}

// "02:18>08/04 03:01>00" as relay commands.
inline QList<RelayCommand> frames(const QString &text)
{
    QList<RelayCommand> out;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int board = part.mid(0, 2).toInt(nullptr, 16);
        const int mask = part.mid(3, 2).toInt(nullptr, 16);
        const int value = part.mid(6, 2).toInt(nullptr, 16);
        const int reserve = part.size() > 8 ? part.mid(9, 2).toInt(nullptr, 16) : 0;
        out << relayCommand(kPanel, uchar(board), uchar(mask), uchar(value), uchar(reserve));
    }
    return out;
}

} // namespace aircondi

#endif // AIRCONDIFIXTURE_H
