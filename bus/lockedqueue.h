#ifndef LOCKEDQUEUE_H
#define LOCKEDQUEUE_H

// A list shared between threads, oldest first: one thread appends, another
// peeks at the oldest entry, works on its copy and then removes it. Entries
// go in and out as copies; the lock is a leaf lock.

#include <QList>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWaitCondition>
#include <QWriteLocker>

#include <optional>

template <typename T>
class LockedQueue
{
public:
    void append(const T &entry)
    {
        QWriteLocker locker(&mLock);
        mList.append(entry);
        mAdded.wakeAll();
    }

    std::optional<T> first()
    {
        QReadLocker locker(&mLock);
        if (mList.isEmpty())
            return std::nullopt;
        return mList.first();
    }

    // 0, or -1 when the list is empty.
    int removeFirst()
    {
        QWriteLocker locker(&mLock);
        if (mList.isEmpty())
            return -1;
        mList.removeFirst();
        return 0;
    }

    // Waits up to msecs for an entry (and for ready() to hold, when given);
    // a copy of the oldest entry, or none.
    template <typename Ready>
    std::optional<T> waitFirst(int msecs, Ready ready)
    {
        QWriteLocker locker(&mLock);
        if (mList.isEmpty() || !ready())
            mAdded.wait(&mLock, ulong(msecs));
        if (mList.isEmpty() || !ready())
            return std::nullopt;
        return mList.first();
    }

    std::optional<T> waitFirst(int msecs)
    {
        return waitFirst(msecs, [] { return true; });
    }

    // Wakes a waiting consumer, e.g. once what ready() tests has changed.
    void wake()
    {
        QWriteLocker locker(&mLock);
        mAdded.wakeAll();
    }

    bool isEmpty()
    {
        QReadLocker locker(&mLock);
        return mList.isEmpty();
    }

private:
    QReadWriteLock mLock;
    QWaitCondition mAdded;
    QList<T> mList;
};

#endif // LOCKEDQUEUE_H
