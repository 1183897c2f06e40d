/*
 * Writes a whole bus frame into the caller's buffer, check byte last.
 */
#include "bus/busframe.h"

#include "devices/utils.h"

int BusFrame::build(uchar *out, uchar source, uchar target, uchar type, const uchar *payload,
                    int payloadLen)
{
    // A 3-byte payload gives L 7, the check at out[9], 10 bytes in all.
    const int length = payloadLen + 4;
    out[0] = kHeader1;
    out[1] = kHeader2;
    out[kOffsetLength] = uchar(length);
    out[kOffsetSource] = source;
    out[kOffsetTarget] = target;
    out[kOffsetType] = type;
    for (int i = 0; i < payloadLen; ++i)
        out[kOffsetPayload + i] = payload[i];
    out[length + 2] = crc8_verify(out, uchar(length + 2));
    return length + 3;
}
