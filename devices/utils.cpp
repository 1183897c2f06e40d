/*
 * Converts hexadecimal and decimal digit text to bytes and computes the frame checksum.
 * FirstHexByte rests on QString2Hex, which reads its digits through ConvertHexChar, and no
 * function keeps any state. Malformed text raises no error: the hexadecimal reader stops and
 * returns the bytes it has so far, while the decimal reader returns none.
 */
#include "devices/utils.h"

namespace {

bool isX(char c)
{
    return c == 'x' || c == 'X';
}

// Characters outside Latin-1 can't be digits; they read as the character 0.
char latin1At(const QString &str, int i)
{
    const ushort code = str.at(i).unicode();
    return code > 255 ? '\0' : char(code);
}

} // namespace

int ConvertHexChar(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray QString2Hex(const QString &str)
{
    QByteArray out;
    const int n = str.length();

    // Everything up to the first x ("0x") is a prefix and is skipped.
    int pos = 0;
    for (int i = 0; i < n; ++i) {
        if (isX(latin1At(str, i))) {
            pos = i + 1;
            break;
        }
    }

    // The count excludes the prefix: "0x123" leaves three digits and gives 01 23.
    if ((n - pos) % 2 == 1) {
        // An odd count: the leading digit stands alone. A lone character that
        // is no digit gives no byte at all.
        const int v = ConvertHexChar(latin1At(str, pos));
        if (v < 0)
            return out;
        out.append(char(v));
        ++pos;
    }

    while (pos < n) {
        const char first = latin1At(str, pos);
        if (isX(first)) {
            ++pos;
            continue;
        }
        if (pos + 1 >= n)
            break;
        const char second = latin1At(str, pos + 1);
        // A pair ending in x is a further prefix and gives no byte: "0x010x02" reads 01, drops the
        // inner "0x" and reads 02.
        if (isX(second)) {
            pos += 2;
            continue;
        }
        const int hi = ConvertHexChar(first);
        const int lo = ConvertHexChar(second);
        // Bytes already read are kept: "12G4" gives 12 alone.
        if (hi < 0 || lo < 0)
            break;
        out.append(char(hi * 16 + lo));
        pos += 2;
    }
    return out;
}

uchar FirstHexByte(const QString &str)
{
    const QByteArray bytes = QString2Hex(str);
    // A result of 0 may mean a byte 00 or no byte at all; the caller can't tell which.
    return bytes.isEmpty() ? uchar(0) : uchar(bytes.at(0));
}

QByteArray QString2Dec(const QString &str)
{
    const int n = str.length();
    if (n == 0)
        return QByteArray("");
    for (int i = 0; i < n; ++i) {
        const QChar c = str.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QByteArray();
    }

    QByteArray out;
    int pos = 0;
    // With an odd count the first digit stands alone: "123" gives the numbers 1 and 23.
    if (n % 2 == 1) {
        out.append(char(str.at(0).unicode() - '0'));
        pos = 1;
    }
    for (; pos + 1 < n; pos += 2) {
        const int d1 = str.at(pos).unicode() - '0';
        const int d2 = str.at(pos + 1).unicode() - '0';
        out.append(char(d1 * 10 + d2));
    }
    return out;
}

uchar crc8_verify(const uchar *data, uchar len)
{
    uchar crc = 0;
    for (int i = 0; i < len; ++i) {
        // Bits are taken lowest first, and 0x8C is folded in whenever a 1 is shifted out: the
        // single byte 0x01 gives 0x5E. Run over data followed by its own checksum, the result is
        // 0.
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x01) ? uchar((crc >> 1) ^ 0x8C) : uchar(crc >> 1);
    }
    return crc;
}
