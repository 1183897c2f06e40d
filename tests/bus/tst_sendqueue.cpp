// The send queue and its sequence numbers, before any bus thread runs.

#include "bus/commanager.h"
#include "logcapture.h"
#include "testmain.h"

#include <QtTest>

#include <set>
#include <thread>
#include <vector>

// Drives the shared comManager directly to pin how frames are numbered, queued and refused.
// comManager::GetInstance() gives the tests one object, so its counter and queue carry over from
// one test to the next, and the tests rely on running in declared order. The first leaves the
// counter at 2, the second takes 996 numbers from there, and the last two begin by checking that
// the queue is empty and drain it before they end.
class SendQueueTest : public QObject
{
    Q_OBJECT
private slots:
    void sequenceStartsAtTwoAndWrapsAfterThousand();
    void concurrentWritersGetDistinctNumbers();
    void queueKeepsOrderAndReportsEmptiness();
    void fullQueueRefusesNewFramesWithOneLine();
};

void SendQueueTest::sequenceStartsAtTwoAndWrapsAfterThousand()
{
    comManager *m = comManager::GetInstance();
    QCOMPARE(m->GetCurSendQueue(), 2);
    QCOMPARE(m->GetCurSendQueue(), 3);
    QCOMPARE(m->GetCurSendQueue(), 4);
    int last = 4;
    while (last != 1000)
        last = m->GetCurSendQueue();
    QCOMPARE(m->GetCurSendQueue(), 1);
    QCOMPARE(m->GetCurSendQueue(), 2);
}

void SendQueueTest::concurrentWritersGetDistinctNumbers()
{
    // 4 threads take 249 numbers each: 996 numbers, no wrap back onto one
    // already handed out, so all must differ.
    comManager *m = comManager::GetInstance();
    // All four lists exist before a thread starts, so the references the threads hold stay valid,
    // and each thread appends to its own list without a lock. The manager's counter is what they
    // compete for.
    std::vector<std::vector<int>> taken(4);
    std::vector<std::thread> threads;
    for (auto &list : taken)
        threads.emplace_back([m, &list] {
            for (int i = 0; i < 249; ++i)
                list.push_back(m->GetCurSendQueue());
        });
    for (auto &t : threads)
        t.join();
    // A set drops duplicates, so a number handed out twice would leave fewer than 996 entries. The
    // checks wait until the threads have been joined.
    std::set<int> all;
    for (const auto &list : taken) {
        for (int n : list) {
            QVERIFY(n >= 1 && n <= 1000);
            all.insert(n);
        }
    }
    QCOMPARE(int(all.size()), 996);
}

void SendQueueTest::queueKeepsOrderAndReportsEmptiness()
{
    comManager *m = comManager::GetInstance();
    QVERIFY(!m->ReadSendData().has_value());
    QCOMPARE(m->DelSendDataFirst(), -1);

    for (int i = 0; i < 3; ++i) {
        tsenddata entry;
        entry.queue = 100 + i;
        entry.type = 1;
        entry.data[0] = uchar(i);
        QCOMPARE(m->AddSendData(entry), 0);
    }
    for (int i = 0; i < 3; ++i) {
        const std::optional<tsenddata> head = m->ReadSendData();
        QVERIFY(head.has_value());
        QCOMPARE(head->queue, 100 + i);
        QCOMPARE(int(head->data[0]), i);
        QCOMPARE(m->DelSendDataFirst(), 0);
    }
    QVERIFY(!m->ReadSendData().has_value());
}

void SendQueueTest::fullQueueRefusesNewFramesWithOneLine()
{
    LogCapture log;
    comManager *m = comManager::GetInstance();
    QVERIFY(!m->ReadSendData().has_value());
    tsenddata entry;
    entry.type = 1;
    for (int i = 0; i < comManager::kMaxQueuedFrames; ++i) {
        entry.queue = i;
        QCOMPARE(m->AddSendData(entry), 0);
    }
    // Past the bound the new frames go; the queued ones stay as they were.
    for (int i = 0; i < 100; ++i) {
        entry.queue = 10000 + i;
        QCOMPARE(m->AddSendData(entry), -1);
    }
    QCOMPARE(log.count("send queue full: frames dropped"), 1);
    QCOMPARE(m->ReadSendData()->queue, 0);

    // Once one has left there is room for one more, and a later spell of a
    // full queue is logged again.
    QCOMPARE(m->DelSendDataFirst(), 0);
    entry.queue = 20000;
    QCOMPARE(m->AddSendData(entry), 0);
    QCOMPARE(m->AddSendData(entry), -1);
    QCOMPARE(log.count("send queue full: frames dropped"), 2);

    int left = 0;
    int last = -1;
    while (const std::optional<tsenddata> head = m->ReadSendData()) {
        last = head->queue;
        QCOMPARE(m->DelSendDataFirst(), 0);
        ++left;
    }
    // One of the first kMaxQueuedFrames frames left and frame 20000 took its place, so the count
    // is back at the limit and 20000 comes out last.
    QCOMPARE(left, comManager::kMaxQueuedFrames);
    QCOMPARE(last, 20000);
}

KELVARA_TEST_MAIN(SendQueueTest)
#include "tst_sendqueue.moc"
