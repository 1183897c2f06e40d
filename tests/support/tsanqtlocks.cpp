// Qt's locks for ThreadSanitizer. Debian's Qt is not built with
// ThreadSanitizer, so the sanitizer never sees QMutex, QReadWriteLock and
// QWaitCondition order anything, and every access they guard looks like a
// race. This library, preloaded into the tests of the ThreadSanitizer build
// (LD_PRELOAD), defines their lock, unlock and wait entry points itself:
// each forwards to Qt's own and tells the sanitizer what happened through
// its mutex annotations.
//
// Qt's hand-over of queued signals, queued calls and posted events is
// ordered by a lock inside QtCore as well: a thread posts under the
// receiving thread's queue lock, and the receiving thread takes the event
// out under it. Each emitted signal (seen through Qt's signal spy hook) and
// each posting entry point defined here marks the sender, or the receiver,
// as released; Qt's event hook marks it acquired just before each event is
// delivered. A queued call's slot is shared by the caller and the event
// and freed by the last, and a blocking one hands back to its caller
// through a semaphore inside QtCore: the slot is wrapped to release what
// it did to both. A thread's end is ordered before QThread::wait returns,
// and before isFinished says so, by QtCore's own lock too: the thread
// releases what it did as it exits.
//
// Calls from the project and from Qt's other libraries reach these
// definitions; calls inside QtCore are bound within QtCore and stay unseen.
// In a process without ThreadSanitizer the calls are only forwarded.

#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

class QMutex;
class QReadWriteLock;
class QThread;
class QWaitCondition;

extern "C" {
void __tsan_mutex_pre_lock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion) __attribute__((weak));
int __tsan_mutex_pre_unlock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_unlock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_acquire(void *addr) __attribute__((weak));
void __tsan_release(void *addr) __attribute__((weak));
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

// The hand-over of events. Each sender's signal, and each receiver, has a
// sync address in a table of its own; two that share an entry only order
// a little more than Qt does, never less.
constexpr std::size_t kHandOvers = 1 << 16;
char gHandOvers[kHandOvers];
constexpr int kAnySignal = -1; // posted to the receiver itself

void *handOver(const void *object, int signal)
{
    const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(object) ^
                             (std::uint64_t(unsigned(signal)) << 48)) *
            0x9E3779B97F4A7C15ull;
    return &gHandOvers[(h >> 32) % kHandOvers];
}

void released(const void *object, int signal)
{
    if (sanitizing() && object != nullptr)
        __tsan_release(handOver(object, signal));
}

void acquired(const void *object, int signal)
{
    if (sanitizing() && object != nullptr)
        __tsan_acquire(handOver(object, signal));
}

// A queued call is Qt's private QAbstractMetaCallEvent: the event, then the
// signal's index, its sender and the semaphore of a blocking call.
constexpr std::size_t kCallSignalAt = 20;
constexpr std::size_t kCallSenderAt = 24;
static_assert(sizeof(QEvent) == 24, "a queued call's fields follow QEvent's 20 bytes");

// Qt's event hook, run in the receiving thread before each event goes to
// its receiver: what was posted to the receiver, or emitted by the sender
// of a queued call, is now seen.
bool beforeDelivery(void **data)
{
    const auto *receiver = static_cast<const QObject *>(data[0]);
    const auto *event = static_cast<const QEvent *>(data[1]);
    acquired(receiver, kAnySignal);
    if (event->type() == QEvent::MetaCall) {
        const char *bytes = reinterpret_cast<const char *>(event);
        int signal;
        const QObject *sender;
        std::memcpy(&signal, bytes + kCallSignalAt, sizeof signal);
        std::memcpy(&sender, bytes + kCallSenderAt, sizeof sender);
        acquired(sender, signal);
    }
    return false; // the event goes on to its receiver
}

// A QThread's end. Qt lets QThread::wait return, and isFinished say so,
// once the thread has emitted finished and then deleted the objects left
// to it: the release comes later still, when the thread exits, and the
// waiting thread waits for that in turn. A QThread is known by its first
// signal in its own thread (started).
constexpr int kThreadEnd = -2;

QThread *(*gCurrentThread)() = nullptr;
pthread_key_t gThreadEndKey;

// The QThreads that have started, and whether they have exited since. Held
// in a fixed table and by atomics of this library, which the sanitizer
// doesn't see: it orders nothing else. A thread that finds no free entry
// is not waited for.
struct t_threadslot
{
    std::atomic<const void *> thread{nullptr};
    std::atomic<bool> exited{false};
};
constexpr int kThreadSlots = 4096;
t_threadslot gThreads[kThreadSlots];

t_threadslot *threadSlot(const void *thread)
{
    for (t_threadslot &slot : gThreads) {
        if (slot.thread.load() == thread)
            return &slot;
    }
    return nullptr;
}

void threadExits(void *thread)
{
    released(thread, kThreadEnd);
    if (t_threadslot *slot = threadSlot(thread))
        slot->exited.store(true);
}

void threadStarts(const QObject *thread)
{
    if (pthread_getspecific(gThreadEndKey) != nullptr)
        return;
    pthread_setspecific(gThreadEndKey, thread);
    t_threadslot *slot = threadSlot(thread);
    for (int i = 0; slot == nullptr && i < kThreadSlots; ++i) {
        const void *none = nullptr;
        if (gThreads[i].thread.compare_exchange_strong(none, thread))
            slot = &gThreads[i];
    }
    if (slot != nullptr)
        slot->exited.store(false);
}

// Called once Qt says the thread has ended.
void threadEnded(const QThread *thread)
{
    if (!sanitizing() || gCurrentThread == nullptr)
        return;
    if (t_threadslot *slot = threadSlot(thread)) {
        while (!slot->exited.load())
            sched_yield();
        slot->thread.store(nullptr);
    }
    acquired(thread, kThreadEnd);
}

// Qt's signal spy hook, run in the emitting thread as a signal is emitted,
// before any slot runs or any queued call is posted: the index is the
// signal's among all signals of the class and its bases, as a queued
// call's.
void beforeSignal(QObject *sender, int signal, void **)
{
    released(sender, signal);
    if (static_cast<void *>(sender) == gCurrentThread())
        threadStarts(sender);
}

// The end of an emission: the slots it called directly are done with their
// connections, which a later disconnect may free.
constexpr int kEmissionEnd = -3;

void afterSignal(QObject *sender, int)
{
    released(sender, kEmissionEnd);
}

// Qt's private QSignalSpyCallbackSet.
struct SignalHooks
{
    void (*signalBegin)(QObject *, int, void **);
    void (*slotBegin)(QObject *, int, void **);
    void (*signalEnd)(QObject *, int);
    void (*slotEnd)(QObject *, int);
};
SignalHooks gSignalHooks = {beforeSignal, nullptr, afterSignal, nullptr};

// Set before main runs, while no other thread is there.
__attribute__((constructor)) void hookEventDelivery()
{
    if (!sanitizing())
        return;
    // Child processes that don't run Qt have no hooks to set.
    using Register = bool (*)(QInternal::Callback, qInternalCallback);
    const auto registerCallback = reinterpret_cast<Register>(
        dlsym(RTLD_DEFAULT, "_ZN9QInternal16registerCallbackENS_8CallbackEPFbPPvE"));
    const auto registerSignalHooks = reinterpret_cast<void (*)(SignalHooks *)>(
        dlsym(RTLD_DEFAULT, "_Z32qt_register_signal_spy_callbacksP21QSignalSpyCallbackSet"));
    gCurrentThread = reinterpret_cast<QThread *(*)()>(
        dlsym(RTLD_DEFAULT, "_ZN7QThread13currentThreadEv"));
    if (registerCallback == nullptr || registerSignalHooks == nullptr || gCurrentThread == nullptr)
        return;
    if (pthread_key_create(&gThreadEndKey, threadExits) != 0)
        return;
    registerCallback(QInternal::EventNotifyCallback, beforeDelivery);
    registerSignalHooks(&gSignalHooks);
}

// The slot of a queued call. Qt's caller and the event share the slot and
// whichever drops its hold last frees it, in either thread: what the slot
// did is released to that one. The caller of a blocking call acquires it
// as well once Qt's semaphore lets it go on.
class HandBackSlot : public QtPrivate::QSlotObjectBase
{
public:
    HandBackSlot(QtPrivate::QSlotObjectBase *slot, void *done)
        : QSlotObjectBase(&impl)
        , mSlot(slot)
        , mDone(done)
    {
    }

private:
    static void impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<HandBackSlot *>(base);
        switch (which) {
        case Destroy:
            __tsan_acquire(&self->mCalled);
            self->mSlot->destroyIfLastRef();
            delete self;
            break;
        case Call:
            self->mSlot->call(receiver, args);
            __tsan_release(&self->mCalled);
            if (self->mDone != nullptr)
                __tsan_release(self->mDone);
            break;
        case Compare:
            *ret = false;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *mSlot;
    void *mDone;     // the blocking caller's, or none
    char mCalled = 0; // the sync address of this slot's own hand-back
};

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

// The posting entry points: what the thread did before it calls or posts
// is released to the thread that receives.

bool qtInvokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                        Qt::ConnectionType type, void *ret)
    __asm__("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
bool qtInvokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                        Qt::ConnectionType type, void *ret)
{
    static const auto qt =
        qtFunction<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    released(object, kAnySignal);
    if (!sanitizing() || type == Qt::DirectConnection)
        return qt(object, slot, type, ret);
    if (type != Qt::BlockingQueuedConnection)
        return qt(object, new HandBackSlot(slot, nullptr), type, ret);
    // Freed afterwards, so that no later call finds what this one released.
    const auto done = std::make_unique<char>();
    const bool invoked = qt(object, new HandBackSlot(slot, done.get()), type, ret);
    __tsan_acquire(done.get());
    return invoked;
}

void qtPostEvent(QObject *receiver, QEvent *event, int priority)
    __asm__("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
void qtPostEvent(QObject *receiver, QEvent *event, int priority)
{
    static const auto qt = qtFunction<void (*)(QObject *, QEvent *, int)>(
        "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    released(receiver, kAnySignal);
    qt(receiver, event, priority);
}

void qtDeleteLater(QObject *self) __asm__("_ZN7QObject11deleteLaterEv");
void qtDeleteLater(QObject *self)
{
    static const auto qt = qtFunction<void (*)(QObject *)>("_ZN7QObject11deleteLaterEv");
    released(self, kAnySignal);
    qt(self);
}

// A disconnect frees the connections of the sender's signals once no
// emission uses them, which QtCore keeps count of out of sight: what the
// emissions of the sender did is acquired first.

bool qtDisconnectByName(const QObject *sender, const char *signal, const QObject *receiver,
                        const char *method) __asm__("_ZN7QObject10disconnectEPKS_PKcS1_S3_");
bool qtDisconnectByName(const QObject *sender, const char *signal, const QObject *receiver,
                        const char *method)
{
    static const auto qt =
        qtFunction<bool (*)(const QObject *, const char *, const QObject *, const char *)>(
            "_ZN7QObject10disconnectEPKS_PKcS1_S3_");
    acquired(sender, kEmissionEnd);
    return qt(sender, signal, receiver, method);
}

bool qtDisconnectImpl(const QObject *sender, void **signal, const QObject *receiver, void **slot,
                      const QMetaObject *senderMetaObject)
    __asm__("_ZN7QObject14disconnectImplEPKS_PPvS1_S3_PK11QMetaObject");
bool qtDisconnectImpl(const QObject *sender, void **signal, const QObject *receiver, void **slot,
                      const QMetaObject *senderMetaObject)
{
    static const auto qt = qtFunction<bool (*)(const QObject *, void **, const QObject *, void **,
                                               const QMetaObject *)>(
        "_ZN7QObject14disconnectImplEPKS_PPvS1_S3_PK11QMetaObject");
    acquired(sender, kEmissionEnd);
    return qt(sender, signal, receiver, slot, senderMetaObject);
}

// A thread that has ended has released what it did.

bool qtThreadWaitDeadline(QThread *self, QDeadlineTimer deadline)
    __asm__("_ZN7QThread4waitE14QDeadlineTimer");
bool qtThreadWaitDeadline(QThread *self, QDeadlineTimer deadline)
{
    static const auto qt =
        qtFunction<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = qt(self, deadline);
    if (ended)
        threadEnded(self);
    return ended;
}

bool qtThreadWaitTime(QThread *self, unsigned long time) __asm__("_ZN7QThread4waitEm");
bool qtThreadWaitTime(QThread *self, unsigned long time)
{
    static const auto qt = qtFunction<bool (*)(QThread *, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = qt(self, time);
    if (ended)
        threadEnded(self);
    return ended;
}

bool qtThreadIsFinished(const QThread *self) __asm__("_ZNK7QThread10isFinishedEv");
bool qtThreadIsFinished(const QThread *self)
{
    static const auto qt = qtFunction<bool (*)(const QThread *)>("_ZNK7QThread10isFinishedEv");
    const bool ended = qt(self);
    if (ended)
        threadEnded(self);
    return ended;
}

} // extern "C"
