// Qt's locks order the work of the threads that take them: counters changed
// under each kind of lock by several threads come out exact, and what one
// thread leaves before it wakes another is there when that one wakes. In the
// ThreadSanitizer build the same cases prove the preloaded lock helper
// (tests/support/tsanqtlocks.cpp): every lock, unlock and wait entry point it
// interposes is used here, and one the sanitizer doesn't see, or sees in the
// wrong mode, shows as a race on the plain counters and ends the test.
// Queued signals, queued and blocking calls, posted events and deleteLater
// hand what the sending thread wrote to the receiving one in the same way,
// through the event queue's lock inside Qt, and a thread's end hands what
// it wrote to QThread::wait and isFinished.

#include "testmain.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QThread>
#include <QWaitCondition>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 2000;

// Runs body(thread index) on kThreads threads and waits for all of them.
void onThreads(const std::function<void(int)> &body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(body, i);
    for (std::thread &t : threads)
        t.join();
}

const auto kAskEvent = QEvent::Type(QEvent::User + 1);

// Lives in a thread of its own: reads what the test wrote, answers with it.
class Echo : public QObject
{
    Q_OBJECT
public:
    const long *payload = nullptr;
    long seen = -1; // plain on purpose: only the hand-over orders it
    std::atomic<long> *seenAtDestruction = nullptr;

    ~Echo() override
    {
        if (seenAtDestruction != nullptr)
            seenAtDestruction->store(*payload);
    }

    void onAsk()
    {
        seen = *payload;
        emit answered();
    }

signals:
    void ask();
    void answered();

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != kAskEvent)
            return QObject::event(event);
        onAsk();
        return true;
    }
};

} // namespace

class QtLocksTest : public QObject
{
    Q_OBJECT
private slots:
    void mutexKeepsCountersExact_data();
    void mutexKeepsCountersExact();
    void readWriteLockKeepsCountersExact_data();
    void readWriteLockKeepsCountersExact();
    void waitHandsOverWhatWasWrittenBeforeTheWake_data();
    void waitHandsOverWhatWasWrittenBeforeTheWake();
    void eventHandsOverWhatWasWrittenBeforeIt_data();
    void eventHandsOverWhatWasWrittenBeforeIt();
    void deleteLaterHandsOverWhatWasWrittenBeforeIt();
    void threadEndHandsOverWhatTheThreadWrote_data();
    void threadEndHandsOverWhatTheThreadWrote();
};

void QtLocksTest::mutexKeepsCountersExact_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("lock") << "lock";
    QTest::newRow("try lock at once") << "try";
    QTest::newRow("try lock with a timeout") << "try 50";
    QTest::newRow("recursive mutex taken twice") << "recursive";
}

void QtLocksTest::mutexKeepsCountersExact()
{
    QFETCH(QString, how);
    QMutex mutex;
    QRecursiveMutex recursive;
    long counter = 0; // plain on purpose: only the lock orders it
    onThreads([&](int) {
        for (int i = 0; i < kRounds; ++i) {
            if (how == "lock") {
                QMutexLocker locker(&mutex);
                ++counter;
            } else if (how == "try") {
                while (!mutex.tryLock())
                    std::this_thread::yield();
                ++counter;
                mutex.unlock();
            } else if (how == "try 50") {
                while (!mutex.tryLock(50)) {
                }
                ++counter;
                mutex.unlock();
            } else {
                QMutexLocker outer(&recursive);
                QMutexLocker inner(&recursive);
                ++counter;
            }
        }
    });
    QCOMPARE(counter, long(kThreads) * kRounds);
}

void QtLocksTest::readWriteLockKeepsCountersExact_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("write lock, read lock") << "lock";
    QTest::newRow("try locks at once") << "try";
    QTest::newRow("try locks with a timeout") << "try 50";
}

void QtLocksTest::readWriteLockKeepsCountersExact()
{
    QFETCH(QString, how);
    QReadWriteLock lock;
    long counter = 0;
    // Each reader keeps its own: readers hold the lock side by side.
    long lastSeen[kThreads] = {};
    bool wentBack[kThreads] = {};
    const auto write = [&] {
        if (how == "lock")
            lock.lockForWrite();
        else if (how == "try")
            while (!lock.tryLockForWrite())
                std::this_thread::yield();
        else
            while (!lock.tryLockForWrite(50)) {
            }
    };
    const auto read = [&] {
        if (how == "lock")
            lock.lockForRead();
        else if (how == "try")
            while (!lock.tryLockForRead())
                std::this_thread::yield();
        else
            while (!lock.tryLockForRead(50)) {
            }
    };
    // Two writers count up; two readers watch the count never go back.
    onThreads([&](int t) {
        for (int i = 0; i < kRounds; ++i) {
            if (t % 2 == 0) {
                write();
                ++counter;
                lock.unlock();
            } else {
                read();
                wentBack[t] = wentBack[t] || counter < lastSeen[t];
                lastSeen[t] = counter;
                lock.unlock();
            }
        }
    });
    QCOMPARE(counter, long(kThreads / 2) * kRounds);
    QVERIFY(!wentBack[1] && !wentBack[3]);
}

void QtLocksTest::waitHandsOverWhatWasWrittenBeforeTheWake_data()
{
    QTest::addColumn<QString>("lockKind");
    QTest::addColumn<bool>("deadline"); // the QDeadlineTimer form of wait, else milliseconds
    QTest::newRow("mutex, milliseconds") << "mutex" << false;
    QTest::newRow("mutex, deadline") << "mutex" << true;
    QTest::newRow("write lock, milliseconds") << "write" << false;
    QTest::newRow("read lock, deadline") << "read" << true;
}

void QtLocksTest::waitHandsOverWhatWasWrittenBeforeTheWake()
{
    QFETCH(QString, lockKind);
    QFETCH(bool, deadline);
    QMutex mutex;
    QReadWriteLock rwLock;
    QWaitCondition changed;
    int turn = 0;     // whose turn: even the first thread's, odd the second's
    long payload = 0; // written by the one whose turn it is
    const auto lock = [&] {
        if (lockKind == "mutex")
            mutex.lock();
        else if (lockKind == "write")
            rwLock.lockForWrite();
        else
            rwLock.lockForRead();
    };
    const auto unlock = [&] {
        if (lockKind == "mutex")
            mutex.unlock();
        else
            rwLock.unlock();
    };
    const auto wait = [&] {
        if (lockKind == "mutex")
            deadline ? changed.wait(&mutex, QDeadlineTimer(100)) : changed.wait(&mutex, 100);
        else
            deadline ? changed.wait(&rwLock, QDeadlineTimer(100)) : changed.wait(&rwLock, 100);
    };
    // Under a read lock the turn is only read; the turn changes hands under
    // the write lock.
    const auto pass = [&] {
        if (lockKind == "read") {
            rwLock.unlock();
            rwLock.lockForWrite();
        }
        ++turn;
        changed.wakeAll();
        if (lockKind == "read") {
            rwLock.unlock();
            rwLock.lockForRead();
        }
    };

    constexpr int kTurns = 200;
    bool payloadRight = true;
    const auto player = [&](int me) {
        lock();
        for (int n = me; n < kTurns; n += 2) {
            while (turn != n)
                wait();
            payloadRight = payloadRight && payload == n;
            payload = n + 1;
            pass();
        }
        unlock();
    };
    std::thread second(player, 1);
    player(0);
    second.join();
    QVERIFY(payloadRight);
    QCOMPARE(payload, long(kTurns));
}

void QtLocksTest::eventHandsOverWhatWasWrittenBeforeIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("queued signal") << "signal";
    QTest::newRow("queued call") << "call";
    QTest::newRow("blocking queued call") << "blocking";
    QTest::newRow("posted event") << "event";
}

void QtLocksTest::eventHandsOverWhatWasWrittenBeforeIt()
{
    QFETCH(QString, how);
    QThread thread;
    thread.start();
    long payload = 0;
    auto *echo = new Echo;
    echo->payload = &payload;
    echo->moveToThread(&thread);
    connect(echo, &Echo::ask, echo, &Echo::onAsk, Qt::QueuedConnection);
    // The answer comes back to this thread as a queued signal in turn.
    QObject here;
    int answers = 0;
    long answered = -1;
    connect(echo, &Echo::answered, &here, [&] {
        answered = echo->seen;
        ++answers;
    });

    constexpr int kRounds = 50;
    for (int n = 1; n <= kRounds; ++n) {
        payload = n;
        if (how == "signal") {
            emit echo->ask();
        } else if (how == "call") {
            QMetaObject::invokeMethod(echo, [echo] { echo->onAsk(); }, Qt::QueuedConnection);
        } else if (how == "blocking") {
            QMetaObject::invokeMethod(echo, [echo] { echo->seen = *echo->payload + 1000; },
                                      Qt::BlockingQueuedConnection);
            // Written in the other thread, read here once the call returned.
            QCOMPARE(echo->seen, n + 1000L);
            continue;
        } else {
            QCoreApplication::postEvent(echo, new QEvent(kAskEvent));
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers, n, 20000);
        QCOMPARE(answered, long(n));
    }
    QMetaObject::invokeMethod(echo, [echo] { delete echo; }, Qt::BlockingQueuedConnection);
    thread.quit();
    QVERIFY(thread.wait(20000));
}

void QtLocksTest::deleteLaterHandsOverWhatWasWrittenBeforeIt()
{
    QThread thread;
    thread.start();
    long payload = 0;
    std::atomic<long> seenAtDestruction{-1};
    auto *echo = new Echo;
    echo->payload = &payload;
    echo->seenAtDestruction = &seenAtDestruction;
    echo->moveToThread(&thread);
    payload = 7;
    echo->deleteLater();
    QTRY_COMPARE_WITH_TIMEOUT(seenAtDestruction.load(), 7L, 20000);
    thread.quit();
    QVERIFY(thread.wait(20000));
}

void QtLocksTest::threadEndHandsOverWhatTheThreadWrote_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("wait with a timeout") << "wait";
    QTest::newRow("wait with a deadline") << "deadline";
    QTest::newRow("isFinished") << "finished";
}

void QtLocksTest::threadEndHandsOverWhatTheThreadWrote()
{
    QFETCH(QString, how);
    long written = 0;
    QThread *thread = QThread::create([&written] { written = 42; });
    thread->start();
    if (how == "wait")
        QVERIFY(thread->wait(20000));
    else if (how == "deadline")
        QVERIFY(thread->wait(QDeadlineTimer(20000)));
    else
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 20000);
    QCOMPARE(written, 42L);
    delete thread;
}

KELVARA_TEST_MAIN(QtLocksTest)
#include "tst_qtlocks.moc"
