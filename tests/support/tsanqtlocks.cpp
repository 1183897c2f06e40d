// Qt's locks for ThreadSanitizer. Debian's Qt is not built with
// ThreadSanitizer, so the sanitizer never sees QMutex, QReadWriteLock and
// QWaitCondition order anything, and every access they guard looks like a
// race. This library, preloaded into the tests of the ThreadSanitizer build
// (LD_PRELOAD), defines their lock, unlock and wait entry points itself:
// each forwards to Qt's own and tells the sanitizer what happened through
// its mutex annotations.
//
// Calls from the project and from Qt's other libraries reach these
// definitions; calls inside QtCore are bound within QtCore and stay unseen.
// In a process without ThreadSanitizer the calls are only forwarded.

#include <QDeadlineTimer>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

class QMutex;
class QReadWriteLock;
class QWaitCondition;

extern "C" {
void __tsan_mutex_pre_lock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion) __attribute__((weak));
int __tsan_mutex_pre_unlock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_unlock(void *addr, unsigned flags) __attribute__((weak));
}

namespace {

// The sanitizer's flags (sanitizer/tsan_interface.h).
constexpr unsigned kReadLock = 1u << 3;
constexpr unsigned kTryLock = 1u << 4;
constexpr unsigned kTryLockFailed = 1u << 5;

bool sanitizing()
{
    return __tsan_mutex_pre_lock != nullptr;
}

void beforeLock(const void *lock, unsigned flags)
{
    if (sanitizing())
        __tsan_mutex_pre_lock(const_cast<void *>(lock), flags);
}

void afterLock(const void *lock, unsigned flags)
{
    if (sanitizing())
        __tsan_mutex_post_lock(const_cast<void *>(lock), flags, 0);
}

void beforeUnlock(const void *lock, unsigned flags)
{
    if (sanitizing())
        __tsan_mutex_pre_unlock(const_cast<void *>(lock), flags);
}

void afterUnlock(const void *lock, unsigned flags)
{
    if (sanitizing())
        __tsan_mutex_post_unlock(const_cast<void *>(lock), flags);
}

// Qt's definition of a symbol that this library defines as well.
template <typename F>
F qtFunction(const char *symbol)
{
    void *function = dlsym(RTLD_NEXT, symbol);
    if (function == nullptr) {
        std::fprintf(stderr, "tsanqtlocks: Qt has no %s\n", symbol);
        std::abort();
    }
    return reinterpret_cast<F>(function);
}

// A read-write lock is unlocked by one function for both modes, but the
// sanitizer must be told which one ends: each thread remembers how it
// holds the locks it holds, the latest last.
struct t_heldlock
{
    const QReadWriteLock *lock;
    bool read;
};

constexpr int kMaxHeld = 64;
thread_local t_heldlock tHeld[kMaxHeld];
thread_local int tHeldCount = 0;

void held(const QReadWriteLock *lock, bool read)
{
    if (tHeldCount == kMaxHeld) {
        std::fprintf(stderr, "tsanqtlocks: a thread holds more than %d read-write locks\n",
                     kMaxHeld);
        std::abort();
    }
    tHeld[tHeldCount++] = {lock, read};
}

// The latest entry for the lock, or -1.
int heldEntry(const QReadWriteLock *lock)
{
    for (int i = tHeldCount - 1; i >= 0; --i) {
        if (tHeld[i].lock == lock)
            return i;
    }
    return -1;
}

void released(int entry)
{
    for (int i = entry; i + 1 < tHeldCount; ++i)
        tHeld[i] = tHeld[i + 1];
    --tHeldCount;
}

unsigned modeFlags(bool read)
{
    return read ? kReadLock : 0;
}

// The four try functions: read or write, at once or within a timeout.
bool tryLockReadWrite(QReadWriteLock *self, bool read, bool (*qt)(QReadWriteLock *, int),
                      int timeout)
{
    beforeLock(self, modeFlags(read) | kTryLock);
    const bool locked = qt(self, timeout);
    afterLock(self, modeFlags(read) | kTryLock | (locked ? 0 : kTryLockFailed));
    if (locked)
        held(self, read);
    return locked;
}

// A wait gives up the lock while it waits and holds it again when it
// returns, in the mode it held it before.
template <typename Lock, typename Wait>
bool waitOn(QWaitCondition *self, Lock *lock, unsigned flags, Wait wait)
{
    beforeUnlock(lock, flags);
    afterUnlock(lock, flags);
    const bool woken = wait(self);
    beforeLock(lock, flags);
    afterLock(lock, flags);
    return woken;
}

unsigned readWriteFlags(const QReadWriteLock *lock)
{
    const int entry = heldEntry(lock);
    return entry < 0 ? 0 : modeFlags(tHeld[entry].read);
}

} // namespace

// The entry points, under the names Qt exports them by.
extern "C" {

void qtMutexLock(QMutex *self) __asm__("_ZN6QMutex4lockEv");
void qtMutexLock(QMutex *self)
{
    static const auto qt = qtFunction<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    beforeLock(self, 0);
    qt(self);
    afterLock(self, 0);
}

bool qtMutexTryLock(QMutex *self, int timeout) __asm__("_ZN6QMutex7tryLockEi");
bool qtMutexTryLock(QMutex *self, int timeout)
{
    static const auto qt = qtFunction<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    beforeLock(self, kTryLock);
    const bool locked = qt(self, timeout);
    afterLock(self, kTryLock | (locked ? 0 : kTryLockFailed));
    return locked;
}

void qtMutexUnlock(QMutex *self) __asm__("_ZN6QMutex6unlockEv");
void qtMutexUnlock(QMutex *self)
{
    static const auto qt = qtFunction<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    beforeUnlock(self, 0);
    qt(self);
    afterUnlock(self, 0);
}

void qtLockForRead(QReadWriteLock *self) __asm__("_ZN14QReadWriteLock11lockForReadEv");
void qtLockForRead(QReadWriteLock *self)
{
    static const auto qt =
        qtFunction<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock11lockForReadEv");
    beforeLock(self, kReadLock);
    qt(self);
    afterLock(self, kReadLock);
    held(self, true);
}

void qtLockForWrite(QReadWriteLock *self) __asm__("_ZN14QReadWriteLock12lockForWriteEv");
void qtLockForWrite(QReadWriteLock *self)
{
    static const auto qt =
        qtFunction<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock12lockForWriteEv");
    beforeLock(self, 0);
    qt(self);
    afterLock(self, 0);
    held(self, false);
}

bool qtTryLockForRead(QReadWriteLock *self) __asm__("_ZN14QReadWriteLock14tryLockForReadEv");
bool qtTryLockForRead(QReadWriteLock *self)
{
    static const auto qt =
        qtFunction<bool (*)(QReadWriteLock *)>("_ZN14QReadWriteLock14tryLockForReadEv");
    static bool (*const atOnce)(QReadWriteLock *, int) = [](QReadWriteLock *l, int) {
        return qt(l);
    };
    return tryLockReadWrite(self, true, atOnce, 0);
}

bool qtTryLockForReadFor(QReadWriteLock *self, int timeout)
    __asm__("_ZN14QReadWriteLock14tryLockForReadEi");
bool qtTryLockForReadFor(QReadWriteLock *self, int timeout)
{
    static const auto qt =
        qtFunction<bool (*)(QReadWriteLock *, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    return tryLockReadWrite(self, true, qt, timeout);
}

bool qtTryLockForWrite(QReadWriteLock *self) __asm__("_ZN14QReadWriteLock15tryLockForWriteEv");
bool qtTryLockForWrite(QReadWriteLock *self)
{
    static const auto qt =
        qtFunction<bool (*)(QReadWriteLock *)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    static bool (*const atOnce)(QReadWriteLock *, int) = [](QReadWriteLock *l, int) {
        return qt(l);
    };
    return tryLockReadWrite(self, false, atOnce, 0);
}

bool qtTryLockForWriteFor(QReadWriteLock *self, int timeout)
    __asm__("_ZN14QReadWriteLock15tryLockForWriteEi");
bool qtTryLockForWriteFor(QReadWriteLock *self, int timeout)
{
    static const auto qt =
        qtFunction<bool (*)(QReadWriteLock *, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    return tryLockReadWrite(self, false, qt, timeout);
}

void qtReadWriteUnlock(QReadWriteLock *self) __asm__("_ZN14QReadWriteLock6unlockEv");
void qtReadWriteUnlock(QReadWriteLock *self)
{
    static const auto qt = qtFunction<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock6unlockEv");
    const int entry = heldEntry(self);
    if (entry < 0) {
        // Locked where this library doesn't see it (inside QtCore).
        qt(self);
        return;
    }
    const unsigned flags = modeFlags(tHeld[entry].read);
    released(entry);
    beforeUnlock(self, flags);
    qt(self);
    afterUnlock(self, flags);
}

bool qtWaitMutexDeadline(QWaitCondition *self, QMutex *mutex, QDeadlineTimer deadline)
    __asm__("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
bool qtWaitMutexDeadline(QWaitCondition *self, QMutex *mutex, QDeadlineTimer deadline)
{
    static const auto qt = qtFunction<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return waitOn(self, mutex, 0, [&](QWaitCondition *c) { return qt(c, mutex, deadline); });
}

bool qtWaitMutexTime(QWaitCondition *self, QMutex *mutex, unsigned long time)
    __asm__("_ZN14QWaitCondition4waitEP6QMutexm");
bool qtWaitMutexTime(QWaitCondition *self, QMutex *mutex, unsigned long time)
{
    static const auto qt = qtFunction<bool (*)(QWaitCondition *, QMutex *, unsigned long)>(
        "_ZN14QWaitCondition4waitEP6QMutexm");
    return waitOn(self, mutex, 0, [&](QWaitCondition *c) { return qt(c, mutex, time); });
}

bool qtWaitReadWriteDeadline(QWaitCondition *self, QReadWriteLock *lock, QDeadlineTimer deadline)
    __asm__("_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
bool qtWaitReadWriteDeadline(QWaitCondition *self, QReadWriteLock *lock, QDeadlineTimer deadline)
{
    static const auto qt =
        qtFunction<bool (*)(QWaitCondition *, QReadWriteLock *, QDeadlineTimer)>(
            "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    return waitOn(self, lock, readWriteFlags(lock),
                  [&](QWaitCondition *c) { return qt(c, lock, deadline); });
}

bool qtWaitReadWriteTime(QWaitCondition *self, QReadWriteLock *lock, unsigned long time)
    __asm__("_ZN14QWaitCondition4waitEP14QReadWriteLockm");
bool qtWaitReadWriteTime(QWaitCondition *self, QReadWriteLock *lock, unsigned long time)
{
    static const auto qt = qtFunction<bool (*)(QWaitCondition *, QReadWriteLock *, unsigned long)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    return waitOn(self, lock, readWriteFlags(lock),
                  [&](QWaitCondition *c) { return qt(c, lock, time); });
}

} // extern "C"
