#ifndef BUSPEER_H
#define BUSPEER_H

// A stand-in for the relay boards, gateway boards and sensors on the serial
// bus: a pseudo-terminal pair whose slave side the panel opens by name as its
// port, with this peer on the master side. The peer records every frame the
// panel sends, with the time its last byte arrived, and writes frames back,
// whole or in pieces.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <thread>

class BusPeer
{
public:
    struct Frame
    {
        QByteArray bytes;
        qint64 arrivalNs = 0; // steady clock, see now()
    };

    // raw: put the line into raw mode before the panel opens it. A cooked
    // line proves that the panel sets raw mode itself.
    explicit BusPeer(bool raw = true);
    ~BusPeer();
    BusPeer(const BusPeer &) = delete;
    BusPeer &operator=(const BusPeer &) = delete;

    bool isValid() const { return mMaster >= 0; }
    QString portName() const { return mSlaveName; }

    // Frames read from the panel so far, in arrival order.
    QList<Frame> frames() const;
    int frameCount() const;
    bool waitForFrames(int count, int timeoutMs) const;
    // Bytes received that were not part of a whole frame.
    QByteArray strayBytes() const;
    void clear();

    void write(const QByteArray &bytes) const;
    // Writes the bytes in pieces ending at the given offsets, pausing between
    // the pieces so that each is read on its own.
    void writeSplit(const QByteArray &bytes, const QList<int> &cuts, int gapMs = 60) const;

    // Closes the master side: the panel's line hangs up.
    void hangUp();

    static qint64 now();

    static uchar crc8(const uchar *data, int len);
    static QByteArray frame(uchar source, uchar target, uchar type, const QByteArray &payload);
    static QByteArray statusFrame(uchar board, uchar target, uchar mask, uchar value,
                                  uchar reserve = 0, uchar type = 2);
    static QByteArray sensorReport(uchar sensor, uchar target, char sign, uchar tempInt,
                                   uchar tempDec, uchar humiInt, uchar humiDec);
    // port < 0: the 12-byte reply of port 0; otherwise the 13-byte reply.
    static QByteArray modbusReply(uchar gateway, uchar target, uchar type, int port, uchar slave,
                                  uchar reg1, uchar reg2, uchar valueHigh, uchar valueLow);

private:
    void readLoop();
    void takeBytes(const char *data, int len, qint64 at);

    int mMaster = -1;
    int mSlave = -1; // held open so the line stays up while the panel reopens it
    int mWakePipe[2] = {-1, -1};
    QString mSlaveName;
    std::thread mReader;

    mutable QMutex mLock;
    mutable QWaitCondition mArrived;
    QList<Frame> mFrames;
    QByteArray mPending;
    QByteArray mStray;
};

#endif // BUSPEER_H
