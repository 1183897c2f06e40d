#ifndef PANNELSTATUSTHREAD_H
#define PANNELSTATUSTHREAD_H

// Carries relay status frames from the bus receive thread to the registry,
// so that the receive thread only parses and queues.

#include "bus/lockedqueue.h"

#include <QThread>

#include <optional>

class devicesManager;

struct tstatus
{
    uchar target = 0;
    uchar rectype = 0;
    uchar relayid = 0; // the board that sent it
    uchar val = 0;
    uchar mark = 0;
    uchar reserve = 0;
};

class pannelstatusthread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kIdleMs = 100;

    pannelstatusthread();

    int SetStatusList(const tstatus &status);
    std::optional<tstatus> ReadStatusListFirst();
    int DelStatusListFirst();

public slots:
    // Runs in the receive thread (direct connection): only queues.
    void onStatusChanged(uchar target, uchar rectype, uchar relayid, uchar val, uchar mark,
                         uchar reserve);

protected:
    void run() override;

private:
    LockedQueue<tstatus> mStatusList;
};

#endif // PANNELSTATUSTHREAD_H
