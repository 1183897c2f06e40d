#ifndef UTILS_H
#define UTILS_H

// Conversions from configuration text to bus bytes, and the frame checksum.

#include <QByteArray>
#include <QString>

// '0'..'9' give 0..9, 'A'..'F' and 'a'..'f' give 10..15, anything else -1.
int ConvertHexChar(char c);

// Hexadecimal text to bytes: "0x0102" gives 01 02, "123" gives 01 23.
QByteArray QString2Hex(const QString &str);

// First byte of QString2Hex of the text, 0 when there is none.
uchar FirstHexByte(const QString &str);

// Decimal digit pairs to bytes: "1234" gives 12 34; any non-digit gives a null array.
QByteArray QString2Dec(const QString &str);

// CRC-8/MAXIM: reflected polynomial 0x31 (0x8C), initial 0, no final XOR.
uchar crc8_verify(const uchar *data, uchar len);

#endif // UTILS_H
