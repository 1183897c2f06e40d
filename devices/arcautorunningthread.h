#ifndef ARCAUTORUNNINGTHREAD_H
#define ARCAUTORUNNINGTHREAD_H

// The air conditioners' automatic mode: one thread for all units. Every other
// pass it compares each automatic unit's room temperature with its target
// and steps the fan gear and the cool or heat valve through the registry.

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class arcautorunningthread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kDefaultPeriodMs = 30 * 1000;

    arcautorunningthread();

    // Time between two passes. A new period counts from the start of the
    // current pause, so a shorter one takes effect at once.
    void setPeriodMs(int ms);

protected:
    void run() override;

private:
    // One unit's step of an acting pass.
    void adjust(uchar id);
    void pause();

    bool mSkip = true;
    QList<uchar> mIds;
    std::atomic<int> mPeriodMs{kDefaultPeriodMs};
    QMutex mPauseLock;
    QWaitCondition mPeriodChanged;
};

#endif // ARCAUTORUNNINGTHREAD_H
