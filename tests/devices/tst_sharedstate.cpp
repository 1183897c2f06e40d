// The device layer's shared state: relay table, season and address, reserve
// bytes, sensor readings, automatic-mode maps and the current item.

#include "devices/shareprovider.h"
#include "testmain.h"

#include <QtTest>

#include <thread>
#include <vector>

// The state under test belongs to the process and outlives a test function. Qt Test runs the slots
// in the order declared here, so freshProcessStartsAtSeasonAndAddressOne has to stay first.
class SharedStateTest : public QObject
{
    Q_OBJECT
private slots:
    void freshProcessStartsAtSeasonAndAddressOne();
    void relayTableChangesOnlyMaskedBits_data();
    void relayTableChangesOnlyMaskedBits();
    void zeroSeasonAndAddressAreRefused();
    void absentKeysGiveDefaultsAndAddNothing();
    void sensorReadingsComeBackInArrivalOrder();
    void concurrentRelayWritesKeepEveryBoardsBits();
    void currentItemIsReplaced();
};

void SharedStateTest::freshProcessStartsAtSeasonAndAddressOne()
{
    QCOMPARE(int(getSenceSeason()), 1);
    QCOMPARE(int(getPannelDeviceID()), 1);
    QVERIFY(!getHadModbus());
    QVERIFY(!getHadCanHumiture());
    QVERIFY(getCurSceneItemID().isEmpty());
}

void SharedStateTest::relayTableChangesOnlyMaskedBits_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("after");
    // Masked bits come from value, the others from before: (0xFE & ~0x03) | (0x01 & 0x03) = 0xFC |
    // 0x01 = 0xFD.
    QTest::newRow("set bit 0, clear bit 1") << 0xFE << 0x01 << 0x03 << 0xFD;
    QTest::newRow("value outside mask ignored") << 0x00 << 0xFF << 0x10 << 0x10;
    QTest::newRow("mask 0 changes nothing") << 0xA5 << 0x5A << 0x00 << 0xA5;
    QTest::newRow("whole byte") << 0x0F << 0xF0 << 0xFF << 0xF0;
}

void SharedStateTest::relayTableChangesOnlyMaskedBits()
{
    QFETCH(int, before);
    QFETCH(int, value);
    QFETCH(int, mask);
    QFETCH(int, after);
    const uchar board = 5;
    // Mask 0xFF overwrites the whole byte, so the previous row leaves no trace.
    setrelaymapdata(board, uchar(before), 0xFF);
    QCOMPARE(setrelaymapdata(board, uchar(value), uchar(mask)), 0);
    QCOMPARE(getrelaymapdata(board, 0xFF), after);
    // The mask filters reading as well, so mask 0 gives 0 whatever is stored.
    QCOMPARE(getrelaymapdata(board, 0x00), 0);
    // Neighbouring boards are untouched.
    QCOMPARE(getrelaymapdata(board + 1, 0xFF), 0);
}

void SharedStateTest::zeroSeasonAndAddressAreRefused()
{
    QCOMPARE(setSenceSeason(3), 0);
    QCOMPARE(setSenceSeason(0), -1);
    // The refused 0 must leave the earlier 3 in place, not fall back to the starting value 1.
    QCOMPARE(int(getSenceSeason()), 3);
    QCOMPARE(setPannelDeviceID(0x21), 0);
    QCOMPARE(setPannelDeviceID(0), -1);
    QCOMPARE(int(getPannelDeviceID()), 0x21);
    // Puts the starting values back for the tests that follow.
    setSenceSeason(1);
    setPannelDeviceID(1);
}

void SharedStateTest::absentKeysGiveDefaultsAndAddNothing()
{
    QCOMPARE(getComReserveByte(774), 0);
    QCOMPARE(int(GetArcCtrlModel(9)), 4);
    QVERIFY(!GetArcAutoRunning(9));
    // Still empty after the reads above: asking for an unknown id must not create an entry for it.
    QVERIFY(GetArcAutoDevid().isEmpty());

    setComReserveByte(774, 4);
    setComReserveByte(774, 5);
    QCOMPARE(getComReserveByte(774), 5);

    AddArcAutoDevice(9, false);
    AddArcCtrlModel(9, 5);
    SetArcAutoRunning(7, true);
    // The ids come back in ascending order, although 9 was added before 7.
    QCOMPARE(GetArcAutoDevid(), (QList<uchar>{7, 9}));
    QVERIFY(GetArcAutoRunning(7));
    QCOMPARE(int(GetArcCtrlModel(9)), 5);
    // Device 7 is known by its running flag but has no model set, so it still reads as the default
    // 4.
    QCOMPARE(int(GetArcCtrlModel(7)), 4);
}

void SharedStateTest::sensorReadingsComeBackInArrivalOrder()
{
    QVERIFY(!ReadHumitureListFirst().has_value());
    QCOMPARE(DelHumitureListFirst(), -1);

    onHumitureChanged(0x21, '+', 20, 5, 40, 1);
    onHumitureChanged(0x22, '-', 4, 1, 50, 2);
    onHumitureChanged(0x23, '+', 19, 9, 60, 3);

    // Reading leaves the first entry in place; DelHumitureListFirst is what moves the list on to
    // the next one.
    for (uchar id : {0x21, 0x22, 0x23}) {
        const std::optional<t_humiture> first = ReadHumitureListFirst();
        QVERIFY(first.has_value());
        QCOMPARE(int(first->id), int(id));
        QCOMPARE(DelHumitureListFirst(), 0);
    }
    const std::optional<t_humiture> none = ReadHumitureListFirst();
    QVERIFY(!none.has_value());
}

void SharedStateTest::concurrentRelayWritesKeepEveryBoardsBits()
{
    // Eight threads each own one bit of board 200 and toggle it; the
    // read-modify-write under the lock must never lose another thread's bit.
    setrelaymapdata(200, 0x00, 0xFF);
    std::vector<std::thread> threads;
    for (int bit = 0; bit < 8; ++bit) {
        // bit is captured by value, because the loop changes it while earlier threads are still
        // running.
        threads.emplace_back([bit] {
            const uchar mask = uchar(1 << bit);
            // The count is odd on purpose: the last pass has i = 2000, which is even and writes
            // 0xFF. Each thread thus ends with its bit set, and the final byte must be 0xFF.
            for (int i = 0; i < 2001; ++i)
                setrelaymapdata(200, (i % 2) ? 0x00 : 0xFF, mask);
        });
    }
    // The table is read after all threads have ended; destroying a std::thread that was not joined
    // would also terminate the process.
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(getrelaymapdata(200, 0xFF), 0xFF);
}

void SharedStateTest::currentItemIsReplaced()
{
    setCurSceneItemID(QStringLiteral("0x0101"));
    setCurSceneItemID(QStringLiteral("0x0203"));
    // The setter keeps one value, so the second id takes the place of the first.
    QCOMPARE(getCurSceneItemID(), QStringLiteral("0x0203"));
}

KELVARA_TEST_MAIN(SharedStateTest)
#include "tst_sharedstate.moc"
