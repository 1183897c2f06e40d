#ifndef MODBUSSTATUSTHREAD_H
#define MODBUSSTATUSTHREAD_H

// Carries Modbus replies from the bus receive thread to the registry and,
// while no reply waits, polls the Modbus items one after the other.

#include "bus/lockedqueue.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <optional>

struct tmodbusstatus
{
    uchar target = 0;
    uchar relayid = 0;
    uchar port = 0;
    uchar rectype = 0;
    // slave address, register bytes 1 and 2, value high and low byte
    uchar recdata[5] = {};
};

class modbusstatusthread : public QThread
{
    Q_OBJECT
public:
    // One item is polled per idle tick; after the last item, this many idle
    // ticks pass without a poll (about 200 s).
    static constexpr int kTickMs = 2000;
    static constexpr int kPauseTicks = 100;
    // How often the thread looks again while no Modbus item is configured.
    static constexpr int kNoModbusMs = 5000;
    // The bus pause after each poll frame.
    static constexpr int kPollDelayMs = 20;

    modbusstatusthread();

    int SetModbusStatusList(const tmodbusstatus &status);
    std::optional<tmodbusstatus> ReadModbusStatusListFirst();
    int DelModbusStatusListFirst();

    // The panel keeps the defaults; tests shorten them.
    void setTiming(int tickMs, int pauseTicks, int noModbusMs);

public slots:
    // Runs in the receive thread (direct connection): only queues.
    void onStatusChanged(uchar target, uchar rectype, uchar relayid, uchar port,
                         QByteArray recdata);

protected:
    void run() override;

private:
    void idleTick();
    // Waits until the deadline (steady clock, ms) or until a reply is queued.
    void waitForReply(qint64 deadlineMs);

    LockedQueue<tmodbusstatus> mStatusList;

    std::atomic<int> mTickMs{kTickMs};
    std::atomic<int> mPauseTicks{kPauseTicks};
    std::atomic<int> mNoModbusMs{kNoModbusMs};

    // Poll state, owned by the loop.
    uchar mPollIndex = 0;
    bool mPaused = false;
    uchar mPauseCount = 0;
};

#endif // MODBUSSTATUSTHREAD_H
