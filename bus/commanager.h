#ifndef COMMANAGER_H
#define COMMANAGER_H

// The bus driver: serial line settings, the queue of frames waiting to be
// sent with its sequence counter, and the bus threads.

#include "bus/lockedqueue.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

class QThread;
class comReceive;
class comSend;
class modbusstatusthread;
class pannelstatusthread;

// One queued frame.
struct tsenddata
{
    int queue = 0; // sequence number from GetCurSendQueue
    int type = 0;  // 1: send 10 bytes, 2: 12 bytes, 3: 13 bytes, other: nothing
    int delay = 0; // pause after sending, in milliseconds
    uchar data[20] = {};
};

class comManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kDefaultPortName = "/dev/ttyS2";
    static constexpr qint32 kDefaultBaudRate = 9600;
    static constexpr int kSequenceWrap = 1000;
    // An idle send thread looks at the queue at least this often.
    static constexpr int kIdleSendWaitMs = 100;
    // A frame that has waited this long for a closed port is dropped: a
    // command given while the line was down must not fire when it returns.
    static constexpr int kStaleFrameMs = 3000;
    // Frames that may wait in the queue at a time; AddSendData refuses more.
    static constexpr int kMaxQueuedFrames = 512;

    static comManager *GetInstance();

    int GetCurSendQueue();
    // 0, or -1 when kMaxQueuedFrames wait already and the entry is dropped.
    int AddSendData(const tsenddata &entry);
    std::optional<tsenddata> ReadSendData();
    int DelSendDataFirst();

    void comThreadStart();
    // The bus objects, once comThreadStart has built them (null before).
    comReceive *receiver() const { return mReceive; }
    modbusstatusthread *modbusStatusThread() const { return mModbusStatus; }

    // Serial settings; the receive thread reads them whenever it opens the port.
    QString portName() const
    {
        QMutexLocker locker(&mSettingsLock);
        return mPortName;
    }
    void setPortName(const QString &name)
    {
        QMutexLocker locker(&mSettingsLock);
        mPortName = name;
    }
    qint32 baudRate() const { return mBaudRate; }
    int dataBits() const { return mDataBits; }
    int parity() const { return mParity; }
    int flowControl() const { return mFlowControl; }
    int stopBits() const { return mStopBits; }

    // Set by the receive thread as the port opens and fails; frames wait in
    // the queue while the port is not open, for kStaleFrameMs of closed port
    // at most. An outage runs from the first failure to the next open.
    bool isPortOpen() const { return mPortOpen.load(); }
    void setPortOpen(bool open)
    {
        {
            QMutexLocker locker(&mOutageLock);
            const qint64 now = mClock.elapsed();
            if (open) {
                if (mClosedSinceMs >= 0)
                    mClosedDoneMs += now - mClosedSinceMs;
                mClosedSinceMs = -1;
            } else if (mClosedSinceMs < 0) {
                mClosedSinceMs = now;
                mDropLogged = false;
            }
        }
        mPortOpen.store(open);
        if (open)
            mSendQueue.wake();
    }
    // How long a frame may wait for a closed port from now on.
    void setStaleFrameLimit(int msecs) { mStaleFrameMs.store(msecs); }

    // Waits up to msecs for the queue to hold an entry and the port to be
    // open; a copy of the oldest entry, or none. Drops the frames at the
    // head that waited too long for the port. Only the send thread calls it.
    std::optional<tsenddata> WaitSendData(int msecs);

public slots:
    void onThreadTerminated();

private:
    struct QueuedFrame
    {
        tsenddata entry;
        qint64 closedMsAtQueue = 0; // closedMsLocked() when it was queued
    };

    comManager();
    // All the time the port has been closed so far, on mClock; the caller
    // holds mOutageLock.
    qint64 closedMsLocked() const;
    bool waitedTooLong(const QueuedFrame &frame);
    void dropStaleFrames();

    mutable QMutex mSettingsLock;
    QString mPortName;
    qint32 mBaudRate;
    int mDataBits;
    int mParity;
    int mFlowControl;
    int mStopBits;

    LockedQueue<QueuedFrame> mSendQueue;
    std::atomic<int> mQueuedFrames{0};
    std::atomic<bool> mFullLogged{false};
    std::atomic<int> mStaleFrameMs{kStaleFrameMs};
    QElapsedTimer mClock;
    QMutex mOutageLock; // leaf lock; guards the three below
    // The closed time of the outages that ended, and the start of the one
    // that lasts (-1 while the port is open and before the first failure).
    qint64 mClosedDoneMs = 0;
    qint64 mClosedSinceMs = -1;
    bool mDropLogged = false; // the drop line of this outage is out
    std::atomic<int> mSequence{1};
    std::atomic<bool> mPortOpen{false};
    std::atomic<bool> mThreadsStarted{false};

    pannelstatusthread *mPannelStatus = nullptr;
    modbusstatusthread *mModbusStatus = nullptr;
    QThread *mReceiveThread = nullptr;
    QThread *mSendThread = nullptr;
    comReceive *mReceive = nullptr;
    comSend *mSend = nullptr;
};

// The send thread's body: pumps the queue onto the port.
class comSend : public QObject
{
    Q_OBJECT
public:
    explicit comSend(comManager *manager);

signals:
    void sendData(const char *sdata, int len);

public slots:
    void run();

private:
    comManager *mManager;
};

#endif // COMMANAGER_H
