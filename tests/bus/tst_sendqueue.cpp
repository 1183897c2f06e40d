// The send queue and its sequence numbers, before any bus thread runs.

#include "bus/commanager.h"
#include "testmain.h"

#include <QtTest>

#include <set>
#include <thread>
#include <vector>

class SendQueueTest : public QObject
{
    Q_OBJECT
private slots:
    void sequenceStartsAtTwoAndWrapsAfterThousand();
    void concurrentWritersGetDistinctNumbers();
    void queueKeepsOrderAndReportsEmptiness();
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
    std::vector<std::vector<int>> taken(4);
    std::vector<std::thread> threads;
    for (auto &list : taken)
        threads.emplace_back([m, &list] {
            for (int i = 0; i < 249; ++i)
                list.push_back(m->GetCurSendQueue());
        });
    for (auto &t : threads)
        t.join();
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

KELVARA_TEST_MAIN(SendQueueTest)
#include "tst_sendqueue.moc"
