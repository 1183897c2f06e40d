// Timers as the panel starts with them: loaded from "config.xml", where a
// dated timer may have an empty date or, as every one of a file from before
// dates were kept, no date at all. Such a timer is listed but never fires
// and is never removed, the timers behind it still fire in their minute,
// and a save keeps its element as the file held it.

#include "core/changeitemstate.h"
#include "core/clockandtimer.h"
#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDomDocument>
#include <QtTest>

#include <memory>

class LoadedTimersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void datelessTimersFromTheFileStayIdleAndDoNotHoldUpTheTimersBehindThem();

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
  <timer><id>1</id><type>1</type><name>clock</name><time>07:30</time>
         <repeat>1:2:3:4:5:6:7</repeat><onstart>true</onstart></timer>
  <timer><id>2</id><type>0</type><name>clock</name><time>07:30</time>
         <repeat>1:2:3:4:5:6:7</repeat><onstart>true</onstart></timer>
</config>
)"));
    ReadWriteConfig::GetInstance("config.xml");
}

void LoadedTimersTest::datelessTimersFromTheFileStayIdleAndDoNotHoldUpTheTimersBehindThem()
{
    ClockAndTimer *engine = ClockAndTimer::GetInstance();
    ChangeItemState items;
    QCOMPARE(items.GetTimerTotalCount(), 3);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(items.GetTimerType(i), 1);
        QVERIFY(ReadWriteConfig::GetInstance()->getControlTimer(i).date.isEmpty());
    }

    // The file carries no device actions: the page gives the weekly one its
    // light, and the dated ones get one too, to show they never fire.
    items.AddTimerDevice(0, 0, "0x0198", 1, 8, 0);
    items.AddTimerDevice(1, 0, "0x0199", 1, 8, 0);
    items.AddTimerDevice(2, 0, "0x0101", 1, 8, 0);

    // Today in their minute: the day the panel was upgraded is no day that
    // anyone chose for them.
    mNow = QDateTime(QDate::currentDate(), QTime(7, 30, 5));
    engine->setClock([this] { return mNow; });
    engine->doTimerWork();
    QVERIFY(mLog->contains("SetItemState running...0x0101 1"));
    QVERIFY(!mLog->containsText("0x0198"));
    QVERIFY(!mLog->containsText("0x0199"));
    QVERIFY(ReadWriteConfig::GetInstance()->getControlTimer(2).executed);

    // Past their minute, and days later: still listed, never fired.
    for (const int seconds : {120, 3 * 24 * 3600}) {
        mNow = mNow.addSecs(seconds);
        engine->doTimerWork();
        QCOMPARE(items.GetTimerTotalCount(), 3);
    }
    QVERIFY(!mLog->containsText("0x0198"));
    QVERIFY(!mLog->containsText("0x0199"));

    // A save keeps their elements as the file held them: no date is made up.
    QCOMPARE(ReadWriteConfig::GetInstance()->saveConfig(), 0);
    QDomDocument saved;
    QVERIFY(saved.setContent(mDir.readFile("config.xml")));
    const QDomNodeList timers = saved.elementsByTagName("timer");
    QCOMPARE(timers.size(), 3);
    const QDomElement emptyDate = timers.at(0).firstChildElement("date");
    QVERIFY(!emptyDate.isNull());
    QVERIFY(emptyDate.text().isEmpty());
    QVERIFY(timers.at(1).firstChildElement("date").isNull());
    QVERIFY(timers.at(2).firstChildElement("date").isNull());
}

KELVARA_TEST_MAIN(LoadedTimersTest)
#include "tst_loadedtimers.moc"
