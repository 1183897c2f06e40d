// The item-status model through ItemState as the pages and the codec use it:
// page states, the page power item saving and restoring its page with the
// device command on the bus and the state pushes in page order, the remote
// item list, and the key click on a machine without audio.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "core/pannelstatus.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "network/tcpservermanager.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const int kLight = 8;
const int kPower = 17;

QString pushed(const QString &itid)
{
    return itid + " item states change";
}

} // namespace

class PannelStatusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    // First: the model is still empty.
    void itemListOfAnEmptyModelIsEmpty();
    void initTwiceKeepsOneItemWithTheSecondState();
    void absentPagesAndItemsReadTwoAndAreIgnored();
    void setItemLocalState_data();
    void setItemLocalState();
    void syncSavesOrRestoresEveryOtherItem();
    void powerItemOffSavesThePageAndOnRestoresIt();
    void pushesFollowThePageOrder_data();
    void pushesFollowThePageOrder();
    void powerOnWithoutThePowerItemOnlyPushes();
    void itemListReportsEveryPageItemInOrder();
    void modelIsReadSafelyWhileTheGuiThreadSwitchesPages();
    void keyClickIsCompiledInAndNeverBlocks();

private:
    // The state pushes and the registry's log of unknown items, in order.
    QStringList roads() const
    {
        QStringList out;
        for (const QString &line : mLog->lines()) {
            if (line.endsWith(" item states change") || line.startsWith("SetItemState type err."))
                out << line;
        }
        return out;
    }
    QString states(int page, const QStringList &ids)
    {
        QStringList out;
        for (const QString &id : ids)
            out << QString("%1/%2").arg(mItems->GetItemLocalState(page, id))
                       .arg(mItems->GetItemLastState(page, id));
        return out.join(' ');
    }

    TempWorkDir mDir;
    BusPeer mPeer;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<ChangeItemState> mItems;
};

void PannelStatusTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    setPannelDeviceID(0x01);
    // The LAN service that the first push starts listens on a free loopback
    // port, not on the panel's port of every address.
    TcpServerManager::Settings lan;
    lan.address = QHostAddress(QHostAddress::LocalHost);
    lan.port = 0;
    TcpServerManager::useSettings(lan);
    mItems = std::make_unique<ChangeItemState>();
    // The power item of page 1 switches a relay of board 7.
    mItems->InitDeviceClass("page power", 7, "hall", 1, "0x0117", "", kLight,
                            "relay:0x07;index:0x02");
    mItems->CreateDevicesClass();
    QVERIFY(startBusOn(mPeer));
}

void PannelStatusTest::init()
{
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
    QTest::qWait(50);
    mPeer.clear();
    mLog->clear();
}

void PannelStatusTest::itemListOfAnEmptyModelIsEmpty()
{
    QVERIFY(mItems->GetItemList().isEmpty());
}

void PannelStatusTest::initTwiceKeepsOneItemWithTheSecondState()
{
    mItems->InitItemLocalState(20, "0x2001", 1, kLight);
    mItems->InitItemLocalState(20, "0x2002", 0, kLight);
    mItems->SetItemLocalState(20, "0x2001", 0);
    QCOMPARE(states(20, {"0x2001"}), QString("0/1"));
    // Reset to 1, and a kind that is ignored: the item stays an ordinary one.
    mItems->InitItemLocalState(20, "0x2001", 1, kPower);
    QCOMPARE(states(20, {"0x2001", "0x2002"}), QString("1/1 0/0"));
    mItems->SetItemLocalState(20, "0x2001", 2);
    QCOMPARE(states(20, {"0x2001", "0x2002"}), QString("2/1 0/0"));

    int items = 0;
    for (const com_iotMetric &metric : mItems->GetItemList())
        items += metric.metricName == "0x2001" ? 1 : 0;
    QCOMPARE(items, 1);
}

void PannelStatusTest::absentPagesAndItemsReadTwoAndAreIgnored()
{
    mItems->InitItemLocalState(21, "0x2101", 0, kLight);
    mItems->InitItemLocalState(21, "0x2117", 1, kPower);
    // The item exists, but on another page.
    QCOMPARE(mItems->GetItemLocalState(22, "0x2101"), 2);
    QCOMPARE(mItems->GetItemLastState(22, "0x2101"), 2);
    QCOMPARE(mItems->GetItemLocalState(21, "0x2102"), 2);
    // Ids are compared exactly.
    QCOMPARE(mItems->GetItemLocalState(21, "0X2101"), 2);
    QCOMPARE(mItems->GetItemLocalState(21, ""), 2);

    mLog->clear();
    mItems->SetItemLocalState(22, "0x2101", 1);
    mItems->SetItemLocalState(21, "0x2102", 1);
    mItems->SetArcPowerItemState(22, "0x2117", 1);
    mItems->SetArcPowerItemState(21, "0x2199", 1);
    mItems->SetArcPowerItemState(22, "0x2117", 0);
    QCOMPARE(mItems->GetItemLocalState(22, "0x2101"), 2);
    QVERIFY(roads().isEmpty());
    // Nothing is logged for an absent item.
    QVERIFY(!mLog->containsText("getItemLocalStatus"));
    QCOMPARE(states(21, {"0x2101", "0x2117"}), QString("0/0 1/1"));
}

void PannelStatusTest::setItemLocalState_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("value");
    // The item's state/last state, then the other item's, afterwards.
    QTest::addColumn<QString>("after");

    QTest::newRow("ordinary item to 1") << kLight << 0 << 1 << "1/0 1/0";
    QTest::newRow("ordinary item to 2") << kLight << 1 << 2 << "2/1 1/0";
    QTest::newRow("ordinary item to 7") << kLight << 1 << 7 << "7/1 1/0";
    // Switching the power item to 1 saves the other item (its state 1
    // becomes its last state); to 0 restores it (from its last state 0).
    QTest::newRow("power item 0 to 1") << kPower << 0 << 1 << "1/0 1/1";
    QTest::newRow("power item 1 to 0") << kPower << 1 << 0 << "0/1 0/0";
    QTest::newRow("power item 1 to 1") << kPower << 1 << 1 << "1/1 1/0";
    QTest::newRow("power item 0 to 0") << kPower << 0 << 0 << "0/0 1/0";
    QTest::newRow("power item to 2") << kPower << 1 << 2 << "1/1 1/0";
    QTest::newRow("power item 2 to 1") << kPower << 2 << 1 << "1/2 1/1";
    QTest::newRow("power item 2 to 0") << kPower << 2 << 0 << "0/2 0/0";
}

void PannelStatusTest::setItemLocalState()
{
    QFETCH(int, kind);
    QFETCH(int, before);
    QFETCH(int, value);
    QFETCH(QString, after);
    static int page = 30;
    ++page;
    mItems->InitItemLocalState(page, "0xitem", before, kind);
    mItems->InitItemLocalState(page, "0xother", 0, kLight);
    mItems->SetItemLocalState(page, "0xother", 1);
    mLog->clear();

    mItems->SetItemLocalState(page, "0xitem", value);
    QCOMPARE(states(page, {"0xitem", "0xother"}), after);
    // The local road neither commands nor pushes.
    QVERIFY(roads().isEmpty());
    QCOMPARE(mPeer.frameCount(), 0);
}

void PannelStatusTest::syncSavesOrRestoresEveryOtherItem()
{
    pannelstatus *model = pannelstatus::GetInstance();
    mItems->InitItemLocalState(40, "0x4001", 1, kLight);
    mItems->InitItemLocalState(40, "0x4017", 0, kPower);
    mItems->InitItemLocalState(40, "0x4002", 0, kLight);
    mItems->SetItemLocalState(40, "0x4001", 0);
    mItems->SetItemLocalState(40, "0x4002", 1);
    QCOMPARE(states(40, {"0x4001", "0x4017", "0x4002"}), QString("0/1 0/0 1/0"));

    model->syncPowerItemStatus(40, "0x4017", 1);
    QCOMPARE(states(40, {"0x4001", "0x4017", "0x4002"}), QString("1/1 0/0 0/0"));
    mItems->SetItemLocalState(40, "0x4017", 2);
    mItems->SetItemLocalState(40, "0x4001", 0);
    model->syncPowerItemStatus(40, "0x4001", 0);
    QCOMPARE(states(40, {"0x4001", "0x4017", "0x4002"}), QString("0/1 0/0 0/0"));
    model->syncPowerItemStatus(41, "0x4001", 1);
    QCOMPARE(mItems->GetItemLocalState(41, "0x4001"), 2);
}

void PannelStatusTest::powerItemOffSavesThePageAndOnRestoresIt()
{
    mItems->InitItemLocalState(1, "0x0101", 1, kLight);
    mItems->InitItemLocalState(1, "0x0102", 0, kLight);
    mItems->InitItemLocalState(1, "0x0117", 1, kPower);
    const QStringList page = {"0x0101", "0x0102", "0x0117"};
    mLog->clear();

    mItems->SetArcPowerItemState(1, "0x0117", 1);
    QCOMPARE(states(1, page), QString("1/1 0/0 0/1"));
    QVERIFY(mLog->contains("SetArcPowerItemState running... 1"));
    QCOMPARE(roads(), QStringList{pushed("0x0117")});
    // State 1 of a power item's device switches the page off.
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x07, 0x02, 0x02));

    // While the page is off its items are switched on their own.
    mItems->SetItemLocalState(1, "0x0101", 0);
    mItems->SetItemLocalState(1, "0x0102", 1);
    mLog->clear();
    mPeer.clear();

    mItems->SetArcPowerItemState(1, "0x0117", 0);
    QCOMPARE(states(1, page), QString("1/1 0/0 1/0"));
    QCOMPARE(roads(), (QStringList{pushed("0x0101"), pushed("0x0117")}));
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QCOMPARE(decodeRelayCommand(mPeer.frames().at(0).bytes), relayCommand(0x01, 0x07, 0x02, 0x00));
}

void PannelStatusTest::pushesFollowThePageOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("expected");
    // The power item here is no device, so the registry logs its command.
    const QString command = "SetItemState type err. \"0x5017\"";
    QTest::newRow("power item last")
        << QStringList{"0x5001", "0x5002", "0x5017"}
        << QStringList{pushed("0x5001"), command, pushed("0x5017")};
    QTest::newRow("power item first")
        << QStringList{"0x5017", "0x5001", "0x5002"}
        << QStringList{command, pushed("0x5017"), pushed("0x5001")};
    QTest::newRow("power item between")
        << QStringList{"0x5002", "0x5017", "0x5001"}
        << QStringList{command, pushed("0x5017"), pushed("0x5001")};
}

void PannelStatusTest::pushesFollowThePageOrder()
{
    QFETCH(QStringList, order);
    QFETCH(QStringList, expected);
    static int page = 50;
    ++page;
    for (const QString &id : order)
        mItems->InitItemLocalState(page, id, id == "0x5001" ? 1 : 0, id == "0x5017" ? kPower : kLight);
    mItems->SetArcPowerItemState(page, "0x5017", 1);
    mLog->clear();

    mItems->SetArcPowerItemState(page, "0x5017", 0);
    QCOMPARE(roads(), expected);
}

void PannelStatusTest::powerOnWithoutThePowerItemOnlyPushes()
{
    mItems->InitItemLocalState(60, "0x6001", 1, kLight);
    mItems->InitItemLocalState(60, "0x6002", 0, kLight);
    mLog->clear();
    mItems->SetArcPowerItemState(60, "0x6017", 0);
    QCOMPARE(roads(), QStringList{pushed("0x6001")});
    QCOMPARE(states(60, {"0x6001", "0x6002"}), QString("1/1 0/0"));
}

void PannelStatusTest::itemListReportsEveryPageItemInOrder()
{
    mItems->InitItemLocalState(71, "0x7101", 2, kLight);
    mItems->InitItemLocalState(72, "0x7201", 0, kLight);
    mItems->InitItemLocalState(71, "0x7102", 1, kLight);
    mItems->InitItemLocalState(72, "0x7202", -1, kLight);

    QStringList tail;
    const QList<com_iotMetric> list = mItems->GetItemList();
    for (const com_iotMetric &metric : list) {
        QVERIFY(metric.metricType.isEmpty());
        if (metric.metricName.startsWith("0x7"))
            tail << metric.metricName + '=' + metric.metricValue;
    }
    // Pages in the order they were made, items in the order they were added;
    // only state 0 is "off".
    QCOMPARE(tail, (QStringList{"0x7101=on", "0x7102=on", "0x7201=off", "0x7202=on"}));
    // Every page made earlier comes before them.
    QCOMPARE(list.first().metricName, QString("0x2001"));
}

void PannelStatusTest::modelIsReadSafelyWhileTheGuiThreadSwitchesPages()
{
    for (int i = 0; i < 20; ++i)
        mItems->InitItemLocalState(80, QString("0x80%1").arg(i, 2, 10, QChar('0')), i % 2, kLight);
    mItems->InitItemLocalState(80, "0x8099", 0, kPower);

    // A LAN session worker reads through its own controller on its thread.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (const com_iotMetric &metric : mItems->GetItemList()) {
                if (metric.metricValue != "on" && metric.metricValue != "off")
                    ++bad;
            }
            const int state = mItems->GetItemLocalState(80, "0x8007");
            if (state != 0 && state != 1)
                ++bad;
            ++reads;
        }
    });
    for (int round = 0; round < 200; ++round) {
        mItems->SetArcPowerItemState(80, "0x8099", round % 2);
        mItems->InitItemLocalState(81 + round % 5, QString("0x81%1").arg(round), 1, kLight);
    }
    QTRY_VERIFY(reads.load() > 10);
    stop = true;
    reader.join();
    QCOMPARE(bad.load(), 0);
    // The last round switched the page off.
    QCOMPARE(states(80, {"0x8007", "0x8099"}), QString("1/1 0/1"));
}

void PannelStatusTest::keyClickIsCompiledInAndNeverBlocks()
{
    QFile click(pannelstatus::kKeySoundFile);
    QVERIFY(click.open(QIODevice::ReadOnly));
    const QByteArray wav = click.readAll();
    QVERIFY(wav.startsWith("RIFF"));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));

    // This machine has no audio device: every click still returns at once.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 50; ++i)
        mItems->PlayKeySound();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

KELVARA_TEST_MAIN(PannelStatusTest)
#include "tst_pannelstatus.moc"
