// Timers as the panel starts with them: loaded from "config.xml", where a
// dated timer has an empty date. Such a timer never fires and is never
// removed, and the timers behind it still fire in their minute.

#include "core/changeitemstate.h"
#include "core/clockandtimer.h"
#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

class LoadedTimersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void datelessTimerFromTheFileDoesNotHoldUpTheTimersBehindIt();

private:
    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    QDateTime mNow;
};

void LoadedTimersTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mDir.writeFile("config.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <properties><season>0x01</season><deviceid>0x01</deviceid></properties>
  <timer><id>0</id><type>1</type><name>clock</name><time>07:30</time>
         <repeat>1:2:3:4:5:6:7</repeat><onstart>true</onstart><date></date></timer>
  <timer><id>1</id><type>0</type><name>clock</name><time>07:30</time>
         <repeat>1:2:3:4:5:6:7</repeat><onstart>true</onstart></timer>
</config>
)"));
    ReadWriteConfig::GetInstance("config.xml");
}

void LoadedTimersTest::datelessTimerFromTheFileDoesNotHoldUpTheTimersBehindIt()
{
    ClockAndTimer *engine = ClockAndTimer::GetInstance();
    ChangeItemState items;
    QCOMPARE(items.GetTimerTotalCount(), 2);
    QCOMPARE(items.GetTimerType(0), 1);
    QVERIFY(ReadWriteConfig::GetInstance()->getControlTimer(0).date.isEmpty());

    // The file carries no device actions: the page gives the weekly one its
    // light, and the dated one gets one too, to show it never fires.
    items.AddTimerDevice(0, 0, "0x0199", 1, 8, 0);
    items.AddTimerDevice(1, 0, "0x0101", 1, 8, 0);

    mNow = QDateTime(QDate(2024, 5, 15), QTime(7, 30, 5));
    engine->setClock([this] { return mNow; });
    engine->doTimerWork();
    QVERIFY(mLog->contains("SetItemState running...0x0101 1"));
    QVERIFY(!mLog->containsText("0x0199"));
    QVERIFY(ReadWriteConfig::GetInstance()->getControlTimer(1).executed);

    mNow = mNow.addSecs(120);
    engine->doTimerWork();
    QCOMPARE(items.GetTimerTotalCount(), 2);
    QVERIFY(!mLog->containsText("0x0199"));
}

KELVARA_TEST_MAIN(LoadedTimersTest)
#include "tst_loadedtimers.moc"
