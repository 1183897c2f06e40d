#ifndef LANCLIENT_H
#define LANCLIENT_H

// A LAN client of the panel for tests and benchmarks: a plain TCP socket on
// loopback that writes LAN frames (whole, in pieces, byte by byte) and reads
// the panel's frames back with an independent frame reader, checking every
// trailer. Waiting keeps the calling thread's event loop turning, since the
// engine's choice of a transfer thread and every put run on the GUI thread.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

struct LanReply
{
    int command = 0;
    int type = 0;
    quint32 length = 0;  // the length field
    QByteArray payload;  // without the trailer
    bool trailerOk = false; // 0x00 then the XOR of the payload
};

// The metrics and the body of an IotPayload, as the panel's replies use them.
struct LanIotMessage
{
    QList<QPair<QString, QString>> metrics; // name, string value
    QList<int> metricTypes;
    QString body;
    bool bodyPresent = false;
};

class LanClient
{
public:
    // Connects to 127.0.0.1:port. receiveBuffer > 0 shrinks the socket's
    // receive buffer first (a slow phone); a host byte other than 1 makes the
    // client come from 127.0.0.host, another peer address on loopback.
    explicit LanClient(quint16 port, int receiveBuffer = 0, int host = 1);
    // Connects from the source address to server:port, IPv4 or IPv6.
    LanClient(const QHostAddress &server, quint16 port, const QHostAddress &source,
              int receiveBuffer = 0);
    ~LanClient();
    LanClient(const LanClient &) = delete;
    LanClient &operator=(const LanClient &) = delete;

    bool isConnected() const { return mFd >= 0 && mConnected; }
    quint16 localPort() const;
    // Bytes the kernel holds that the client has not read, and bytes it
    // holds that the panel has not read yet.
    int unreadBytes() const;
    int unsentBytes() const;
    int descriptor() const { return mFd; }
    // The panel's end of this client's connection, found among this
    // process's descriptors by the client's address and port (clients of
    // other addresses may have the same port); -1 when there is none.
    int panelSide(quint16 serverPort) const;

    bool send(const QByteArray &bytes);
    // Writes what the kernel takes at once, from the offset on; the bytes
    // written (0 when it takes nothing now, -1 when the connection failed).
    qint64 sendWhatFits(const QByteArray &bytes, qint64 offset = 0);
    // One write per byte, the event loop turning in between.
    bool sendByteByByte(const QByteArray &bytes);

    // The next whole frame, or none when none came in time (or the panel
    // closed the connection).
    std::optional<LanReply> readFrame(int timeoutMs = 5000);
    // Frames until count have come or the time is up.
    QList<LanReply> readFrames(int count, int timeoutMs = 10000);
    // True when nothing arrives for the whole time.
    bool staysSilent(int ms);
    // True once the panel has closed or reset the connection.
    bool waitClosedByPanel(int timeoutMs = 5000);
    // The same at once, without reading anything the panel sent; true too
    // for a client without a connection.
    bool hungUp() const;
    // The panel's bytes received but not read as frames yet.
    QByteArray pending() const { return mBuffer; }

    // Ends the connection with a reset (SO_LINGER {1, 0}, then close).
    void resetAbruptly();
    void close();

    // ---- Frames, built here independently of the panel's codec ----
    static QByteArray frame(int command, int type, const QByteArray &payload);
    static QByteArray jsonFrame(int command, const QJsonObject &body);
    static QByteArray iotFrame(int command, const QJsonObject &body,
                               const QList<QPair<QString, QString>> &metrics = {});
    static std::optional<LanIotMessage> decodeIot(const QByteArray &payload);
    static QJsonObject json(const QByteArray &text);
    // Item ids that tell their number apart, each padded to the length.
    static QStringList longIds(int count, int length);

private:
    void connectTo(const QHostAddress &server, quint16 port, const QHostAddress &source,
                   int receiveBuffer);
    // Reads what is there into the buffer; false once the panel closed.
    bool fill(int waitMs);
    std::optional<LanReply> takeFrame();

    int mFd = -1;
    bool mConnected = false;
    bool mPeerClosed = false;
    QByteArray mBuffer;
};

#endif // LANCLIENT_H
