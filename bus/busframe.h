#ifndef BUSFRAME_H
#define BUSFRAME_H

// The frame every device on the serial bus speaks:
//   "V" "N" L source destination type payload... check
// L counts the bytes after itself, the check byte included; the check is the
// CRC-8 over every byte before it.

#include <QtGlobal>

struct BusFrame
{
    static constexpr uchar kHeader1 = 0x56; // 'V'
    static constexpr uchar kHeader2 = 0x4E; // 'N'

    static constexpr int kOffsetLength = 2;
    static constexpr int kOffsetSource = 3;
    static constexpr int kOffsetTarget = 4;
    static constexpr int kOffsetType = 5;
    static constexpr int kOffsetPayload = 6;

    // The receive buffer holds 20 bytes, so the longest L that fits is 17.
    static constexpr int kBufferSize = 20;
    static constexpr int kMaxLength = kBufferSize - 3;

    static constexpr uchar kTypeRelay = 1;
    static constexpr uchar kTypeRelayStatus = 2;
    static constexpr uchar kTypeSensor = 3;
    static constexpr uchar kModbusReplyBit = 0x10;

    static constexpr uchar kBroadcast = 0xFF;

    // Shortest L each kind of frame needs.
    static constexpr int kMinLength = 4;
    static constexpr int kRelayLength = 7;
    static constexpr int kSensorLength = 9;
    static constexpr int kModbusLengthPort0 = 9;
    static constexpr int kModbusLengthPort = 10;

    // Fills out (at least 7 + payloadLen bytes) with a whole frame and
    // returns its length in bytes.
    static int build(uchar *out, uchar source, uchar target, uchar type, const uchar *payload,
                     int payloadLen);
};

#endif // BUSFRAME_H
