// Control timers, meetings and the week list of the settings store.

#include "configfixtures.h"
#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDomDocument>
#include <QtTest>

#include <memory>

namespace {

// Drives a ReadWriteConfig through its public calls and checks timers, meetings and the week list,
// both in memory and after a save. A persistence test writes XML into a temporary folder, opens a
// store on it, changes timers, saves, and opens a second store on the same path, so the comparison
// goes through the file and not through memory. The helpers flatten timers, settings and meetings
// into string lists, which lets one comparison cover order, count and content. No test leans on
// another's store or folder, so each can run alone.
const char kConfigName[] = "config.xml";

// A store over a file that holds only the given "timer" elements.
std::unique_ptr<ReadWriteConfig> storeWithTimers(const TempWorkDir &dir, const QByteArray &timers)
{
    // The fragment is pasted in unescaped as a sibling of "properties", so it has to be
    // well-formed by itself. It may hold more than timers: the test on older readers passes a
    // "network" section and starts with no timer.
    dir.writeFile(kConfigName, "<config><properties><langid>0</langid></properties>" + timers
                                   + "</config>");
    return std::make_unique<ReadWriteConfig>(dir.filePath(kConfigName));
}

// The path of a settings file that holds the bytes; empty when it can't
// be written.
QString configFile(const TempWorkDir &dir, const QByteArray &bytes)
{
    // QVERIFY leaves the enclosing function with a plain return, so it can't be used in a helper
    // that returns a QString. The empty path carries the failure out, and the callers verify it
    // before they open a store.
    return dir.writeFile(kConfigName, bytes) ? dir.filePath(kConfigName) : QString();
}

// A store on no file: the lists start empty.
std::unique_ptr<ReadWriteConfig> emptyStore(const TempWorkDir &dir)
{
    // Nothing in these tests creates that file, and the tests that use this store never save, so
    // what they check is the behaviour of the lists in memory.
    return std::make_unique<ReadWriteConfig>(dir.filePath("absent.xml"));
}

// Gives one line per meeting in index order, such as "2024-05-10 09:00 A". The index order is the
// store's own sort order, so comparing two such lists checks the sorting and the count together.
QStringList meetingStarts(const ReadWriteConfig &store)
{
    QStringList starts;
    for (int i = 0; i < store.getMeetingCount(); ++i) {
        const name m = store.getMeeting(i);
        starts << m.date + ' ' + m.startTime + ' ' + m.theme;
    }
    return starts;
}

// Every setting through its getter.
QStringList allSettings(ReadWriteConfig &store)
{
    // Each entry reads "key=value", so a failed comparison shows which setting changed. The
    // round-trip checks cover just the keys named here; a new setting has to join this list to be
    // covered.
    QStringList values;
    for (const char *key : {"langid", "customlock", "screensave", "season", "defpwd", "system",
                            "testpwd", "deviceid", "wifistates", "wifissid", "wifipassword",
                            "isregister", "isbound"})
        values << QString(key) + '=' + fixtures::readSetting(store, key);
    return values;
}

// The initialisation is by position: title, a fixed 0, the current state, then the states. In the
// bookings below a state is written as its text, item id, status and attribute, as in {"on",
// "0x0101", 1, 8}. Changing the member order of either struct means changing these places too.
m_deviceObject device(const QString &title, int currentState, const QList<d_device> &states)
{
    return m_deviceObject{title, 0, currentState, states};
}

// Where each "timer" element below the root of the file stands, in document
// order: its id, then the elements around it, outermost first.
QStringList timerPlaces(const QByteArray &xml)
{
    // Reads the file with QDom and not with the store, so the check on where timers stand doesn't
    // depend on the code under test. Bytes that don't parse give a marker text that no expected
    // list contains, and the comparison fails with a readable reason.
    QDomDocument doc;
    if (!doc.setContent(xml))
        return {"<not well-formed>"};
    QStringList places;
    // The search starts at the root element and finds its descendants at whatever depth, but not
    // the root itself. That is why a root that is named "timer" doesn't show up as a timer.
    const QDomNodeList timers = doc.documentElement().elementsByTagName("timer");
    for (int i = 0; i < timers.size(); ++i) {
        QStringList around;
        // Climbs from the timer towards the root and stops at the document node, which is no
        // element. Prepending puts the root first: a timer in "defpwd" in "properties" comes out
        // as "config/properties/defpwd".
        for (QDomNode n = timers.at(i).parentNode(); n.isElement(); n = n.parentNode())
            around.prepend(n.nodeName());
        // Takes the id from a direct child, so a timer that holds another one is listed under its
        // own id even when the inner timer comes first in its text.
        places << timers.at(i).firstChildElement("id").text() + " in " + around.join('/');
    }
    return places;
}

// Lists the ids in the store's index order. Compared with idsOfPlaces(), it shows that the store
// numbers timers in document order.
QStringList timerIds(const ReadWriteConfig &store)
{
    QStringList ids;
    for (int i = 0; i < store.getControlTimerCount(); ++i)
        ids << QString::number(store.getControlTimer(i).id);
    return ids;
}

// Cuts each place down to its first word, so "2 in config/timers" gives "2". One expected column
// can then check both the store's list and the positions in the file.
QStringList idsOfPlaces(const QStringList &places)
{
    QStringList ids;
    for (const QString &place : places)
        ids << place.section(' ', 0, 0);
    return ids;
}

} // namespace

// A slot whose name ends in "_data" is no test of its own: QtTest calls it to fill the table, then
// runs its namesake once per row. The two names have to change together, or the QFETCH lines find
// no data. The class has no members, so whatever a test needs it builds in its own body.
class TimerStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void timerElementsLoadInDocumentOrder();
    void timersStayWhereTheFileKeepsThem_data();
    void timersStayWhereTheFileKeepsThem();
    void settingBesideATimerKeepsItsValue();
    void timerRemovedFromInsideOrAroundAnotherOne_data();
    void timerRemovedFromInsideOrAroundAnotherOne();
    void timersRoundTripEveryField();
    void onstartTextGivesTheEnabledFlag_data();
    void onstartTextGivesTheEnabledFlag();
    void timersAreSavedWithTheirDeviceActionsAndMeetingsAreNot();
    void savedTimerKeepsTheChildrenThatOlderReadersKnow();
    void dateAndDeviceChildrenLoad_data();
    void dateAndDeviceChildrenLoad();
    void timerTheFileCannotHoldIsRefusedWhereItIsMade_data();
    void timerTheFileCannotHoldIsRefusedWhereItIsMade();
    void otherChildrenOfATimerSurviveASave();
    void changeTheFileCouldNotHoldIsRefusedForItsTimers();
    void filesFoundByFuzzingKeepEverySettingAndTimer_data();
    void filesFoundByFuzzingKeepEverySettingAndTimer();
    void compareTimeOrdersHoursThenMinutes_data();
    void compareTimeOrdersHoursThenMinutes();
    void meetingsStayInDateAndStartOrder_data();
    void meetingsStayInDateAndStartOrder();
    void deleteMeetingRemovesTheEarliest();
    void indexesOutsideTheListsChangeNothing_data();
    void indexesOutsideTheListsChangeNothing();
    void timerFieldSettersChangeOneField();
    void timerDeviceActionsKeepTheirOrder();
    void weeklyTimerCountAndOpenFlag();
    void weekListTextsAndDays_data();
    void weekListTextsAndDays();
    void weekListDaysChangeOneByOne();
    void bookingAddsStartAndEndTimersForMeetingDevices();
    void bookingStopsAtTenMeetings();
    void bookingLogsWithoutTheMeetingCode();
};

// Loads three timers of different completeness: a weekly one under the root, a dated one inside
// "network", and an empty element. Together they show the document order and what a missing child
// reads as: 0 for numbers, empty for texts and false for the enabled flag.
void TimerStoreTest::timerElementsLoadInDocumentOrder()
{
    TempWorkDir dir;
    auto store = storeWithTimers(dir, R"(
        <timer><id>4</id><type>0</type><name>clock</name><time>07:30</time>
               <repeat>1:3:5</repeat><onstart>true</onstart></timer>
        <network><timer><id>9</id><type>1</type><name>in a section</name><time>22:15</time>
               <date>2031-04-09</date></timer>
        </network>
        <timer/>)");
    // Every "timer" element below the root is a timer, wherever it stands.
    QCOMPARE(store->getControlTimerCount(), 3);

    // The "repeat" child is loaded into the field week, and "onstart" into onoff. The flag
    // executed has no child in this file and starts as false.
    const t_timer first = store->getControlTimer(0);
    QCOMPARE(first.id, 4);
    QCOMPARE(first.type, 0);
    QCOMPARE(first.name, QString("clock"));
    QCOMPARE(first.time, QString("07:30"));
    QCOMPARE(first.week, QString("1:3:5"));
    QVERIFY(first.onoff);
    QVERIFY(first.date.isEmpty());
    QVERIFY(!first.executed);
    QVERIFY(first.devices.isEmpty());

    // Index 1 belongs to the timer in the section because its element comes second in the file;
    // its depth plays no part. It has a date but no "onstart", so it loads disabled.
    const t_timer inSection = store->getControlTimer(1);
    QCOMPARE(inSection.id, 9);
    QCOMPARE(inSection.type, 1);
    QCOMPARE(inSection.name, QString("in a section"));
    QCOMPARE(inSection.time, QString("22:15"));
    QCOMPARE(inSection.date, QString("2031-04-09"));
    QVERIFY(!inSection.onoff);

    const t_timer bare = store->getControlTimer(2);
    QCOMPARE(bare.id, 0);
    QCOMPARE(bare.type, 0);
    QVERIFY(bare.name.isEmpty());
    QVERIFY(bare.time.isEmpty());
    QVERIFY(!bare.onoff); // no "onstart" reads as empty
}

// Each row gives a file, the places of its timers and the place expected for a timer added later.
// The rows nest timers ever deeper into other elements, since there a search by tag name or a read
// of an element's whole text picks up foreign values.
void TimerStoreTest::timersStayWhereTheFileKeepsThem_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("places"); // of the file's timers, in document order
    QTest::addColumn<QString>("newPlace");   // of a timer made on the panel

    QTest::newRow("in a section, in a wrapper of their own, under the root")
        << QByteArray(R"(<config>
  <properties><langid>1</langid>
    <timer><id>1</id><type>0</type><name>clock</name><time>07:30</time><repeat>1:3:5</repeat>
           <onstart>true</onstart></timer>
    <defpwd>2468</defpwd></properties>
  <timers><timer><id>2</id><type>0</type><name>clock</name><time>08:00</time><repeat>6:7</repeat>
                 <onstart>false</onstart></timer></timers>
  <network><wifissid>Home</wifissid></network>
  <timer><id>3</id><type>1</type><name>clock</name><time>09:15</time><date>2031-04-09</date>
         <onstart>true</onstart></timer>
</config>)")
        << QStringList{"1 in config/properties", "2 in config/timers", "3 in config"}
        << "99 in config";
    // QDomElement::text() gathers the text of nested elements as well. Read that way, this
    // "defpwd" would give "2468506:00": the password, the timer's id 5 and its time. The store has
    // to tell the key's own text from the timer's.
    QTest::newRow("inside a setting")
        << QByteArray("<config><properties><defpwd>2468<timer><id>5</id><time>06:00</time>"
                      "</timer></defpwd></properties><timer><id>6</id></timer></config>")
        << QStringList{"5 in config/properties/defpwd", "6 in config"} << "99 in config";
    // The outer timer's "time" stands behind the inner timer, which has none of its own. Fields
    // therefore have to be taken from the direct children of each timer, or one timer's time lands
    // in the other.
    QTest::newRow("inside another timer")
        << QByteArray("<config><timer><id>1</id><name>outer</name><timer><id>2</id>"
                      "<name>inner</name></timer><time>05:00</time></timer></config>")
        << QStringList{"1 in config", "2 in config/timer"} << "99 in config";
    // Here the inner timer sits in the text of the outer one's name. Gathering all the text below
    // "name" would give "outer2inner" where the name is "outer".
    QTest::newRow("inside a field of another timer")
        << QByteArray("<config><timer><id>1</id><name>outer<timer><id>2</id><name>inner</name>"
                      "</timer></name></timer></config>")
        << QStringList{"1 in config", "2 in config/timer/name"} << "99 in config";
    // The inner timer splits the device action: "itemid" comes before it and "status" after it.
    // Saving changed actions must neither lose the inner timer nor write it twice.
    QTest::newRow("inside a device action of another timer")
        << QByteArray("<config><timer><id>1</id><device><itemid>0x0101</itemid><timer><id>2</id>"
                      "</timer><status>1</status></device></timer></config>")
        << QStringList{"1 in config", "2 in config/timer/device"} << "99 in config";
    // The root's name is not checked, and the root is no timer.
    QTest::newRow("under a root named timer")
        << QByteArray("<timer><properties><langid>0</langid></properties>"
                      "<timer><id>3</id></timer></timer>")
        << QStringList{"3 in timer"} << "99 in timer";
}

// Changes each timer through the setters, adds one, saves and loads again. Positions are compared
// through QDom, while fields and settings are compared through a second store, so a timer that
// moved and a value that changed are told apart.
void TimerStoreTest::timersStayWhereTheFileKeepsThem()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, places);
    QFETCH(QString, newPlace);
    // Checks the table itself first: if a row's file and its expected places disagree, the test
    // fails here, before the store is involved.
    QCOMPARE(timerPlaces(file), places);
    TempWorkDir dir;
    const QString path = configFile(dir, file);
    QVERIFY(!path.isEmpty());
    LogCapture log;
    QStringList settings;
    QStringList timers;
    {
        ReadWriteConfig store(path);
        QCOMPARE(timerIds(store), idsOfPlaces(places));
        // Taken before the first change, as the reference for the two later comparisons: after the
        // timers were edited in memory, and after the reload.
        settings = allSettings(store);
        // Every timer changed as the pages change them, and one made anew.
        for (int i = 0; i < store.getControlTimerCount(); ++i) {
            // Both placeholders are the same %1, so one arg() fills both: timer 0 gets "10:20",
            // timer 1 "11:21", timer 2 "12:22". Distinct times make a mix-up between timers
            // visible after the reload.
            store.SetTimerTime(i, QString("1%1:2%1").arg(i));
            // The arguments are the timer's position, then the action's device index, item id,
            // status, attribute and current state. The loop number goes into three of them, so
            // timer 1 gets device index 1, item "0x0201" and state 1, unlike its neighbours.
            store.AddTimerDevice(i, i, QString("0x020%1").arg(i), 1, 8, i);
            store.SetTimerState(i, true);
        }
        // AddTimer() returns the index of the new timer. The list is numbered from 0 and the new
        // one goes to its end, so the index equals the number of timers the file had.
        QCOMPARE(store.AddTimer(99, 0, 0, "clock", "", "23:59", "1", true), places.size());
        // A setting's value never holds a timer's text.
        QCOMPARE(allSettings(store), settings);
        // Recorded before the save, so the reload is compared with what the store held in memory
        // and not with something the save may have altered.
        timers = fixtures::timersOf(store);
        QCOMPARE(store.saveConfig(), 0);
    }
    // Each timer is written back where it stood, once; the new one goes
    // under the root, behind everything the file held.
    QCOMPARE(timerPlaces(dir.readFile(kConfigName)), places + QStringList(newPlace));
    ReadWriteConfig reloaded(path);
    QCOMPARE(fixtures::timersOf(reloaded), timers);
    QCOMPARE(allSettings(reloaded), settings);
    QVERIFY(!log.containsText("not saved"));
    QVERIFY(!log.containsText("refused"));
}

// Puts a timer into two settings and checks that values and timers stay independent in both
// directions: setting a value keeps the timer, and editing or deleting a timer keeps the value.
void TimerStoreTest::settingBesideATimerKeepsItsValue()
{
    TempWorkDir dir;
    const QString path = configFile(dir, R"(<config>
  <properties>
    <defpwd>1357<timer><id>5</id><name>x9</name><time>06:00</time></timer></defpwd>
    <timer><id>6</id><name>beside</name></timer>
    <screensave>1</screensave>
  </properties>
  <network><wifissid><timer><id>7</id><name>inside</name></timer></wifissid></network>
</config>)");
    QVERIFY(!path.isEmpty());
    LogCapture log;
    {
        ReadWriteConfig store(path);
        QCOMPARE(timerIds(store), (QStringList{"5", "6", "7"}));
        QCOMPARE(store.getPassword(), QString("1357"));
        // This key holds a timer and no text of its own, so its value is empty. Gathering the
        // nested text would give "7inside".
        QCOMPARE(store.getWiFiSsid(), QString());
        QCOMPARE(store.getScreenSave(), 1);

        // Setters take the value and leave the timer inside the key alone.
        store.setPassword("2468");
        store.setWiFiSsid("Home");
        QCOMPARE(store.getPassword(), QString("2468"));
        QCOMPARE(store.getWiFiSsid(), QString("Home"));
        QCOMPARE(timerIds(store), (QStringList{"5", "6", "7"}));
        // Timer 7 lives inside the "wifissid" key that was just set. Its name is still readable,
        // so the setter replaced the key's own text and not the whole content of the element.
        QCOMPARE(store.GetTimerName(2), QString("inside"));

        // Changing or removing a timer never changes a setting.
        store.SetTimerTime(0, "07:45");
        // Timer 7 has no "time" child yet, so this gives it a new field inside the key. The SSID
        // is compared again below, both before the save and after the reload, to show that the new
        // text doesn't leak into it.
        store.SetTimerTime(2, "08:45");
        QCOMPARE(store.getPassword(), QString("2468"));
        // Deleting closes the gap in the list: timers 6 and 7 move from indexes 1 and 2 to 0 and
        // 1. That is why "08:45", set at index 2, is read at index 1 after the reload.
        store.deleteControlTimer(0);
        QCOMPARE(store.getPassword(), QString("2468"));
        QCOMPARE(store.getWiFiSsid(), QString("Home"));
        QCOMPARE(store.saveConfig(), 0);
    }
    // The removed timer is gone from where it stood, the others stay there.
    const QByteArray saved = dir.readFile(kConfigName);
    QCOMPARE(timerPlaces(saved),
             (QStringList{"6 in config/properties", "7 in config/network/wifissid"}));
    QDomDocument doc;
    QVERIFY(doc.setContent(saved));
    // Here text() is used because it does gather nested text: if any text of the removed timer
    // were left inside the key, the result would be longer than "2468".
    QCOMPARE(doc.documentElement().firstChildElement("properties").firstChildElement("defpwd")
                 .text(),
             QString("2468"));
    ReadWriteConfig reloaded(path);
    QCOMPARE(reloaded.getPassword(), QString("2468"));
    QCOMPARE(reloaded.getWiFiSsid(), QString("Home"));
    QCOMPARE(reloaded.getScreenSave(), 1);
    QCOMPARE(timerIds(reloaded), (QStringList{"6", "7"}));
    QCOMPARE(reloaded.GetTimerTime(1), QString("08:45"));
    QVERIFY(!log.containsText("refused"));
    QVERIFY(!log.containsText("not set"));
}

// The column "removed" is an index into the list 1, 2, 3, where timer 2 sits inside timer 1 and
// timer 3 follows both. Removing index 0 must therefore leave timer 2 alive and lift it from
// "config/timer" to "config".
void TimerStoreTest::timerRemovedFromInsideOrAroundAnotherOne_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("places"); // in the saved file
    // The timer the removed one held takes its place.
    QTest::newRow("the outer one") << 0 << QStringList{"2 in config", "3 in config"};
    QTest::newRow("the inner one") << 1 << QStringList{"1 in config", "3 in config"};
    QTest::newRow("the one behind") << 2 << QStringList{"1 in config", "2 in config/timer"};
}

// Deletes one of three timers, two of them nested, and checks the remaining two in memory, in the
// saved file and after a reload.
void TimerStoreTest::timerRemovedFromInsideOrAroundAnotherOne()
{
    QFETCH(int, removed);
    QFETCH(QStringList, places);
    TempWorkDir dir;
    const QString path = configFile(dir, R"(<config><properties><langid>1</langid></properties>
  <timer><id>1</id><name>outer</name>
    <timer><id>2</id><name>inner</name><time>08:00</time><repeat>1:2</repeat>
      <onstart>true</onstart></timer>
    <time>07:00</time><onstart>true</onstart></timer>
  <timer><id>3</id><name>behind</name></timer>
</config>)");
    QVERIFY(!path.isEmpty());
    QStringList timers;
    {
        ReadWriteConfig store(path);
        QCOMPARE(timerIds(store), (QStringList{"1", "2", "3"}));
        QCOMPARE(store.GetTimerName(0), QString("outer"));
        // The inner timer's "08:00" comes first in the document, the outer one's "07:00" after it.
        // Reading "07:00" at index 0 shows that the outer timer takes its own child and not the
        // first "time" below it.
        QCOMPARE(store.GetTimerTime(0), QString("07:00"));
        QCOMPARE(store.GetTimerName(1), QString("inner"));
        store.deleteControlTimer(removed);
        timers = fixtures::timersOf(store);
        QCOMPARE(timers.size(), 2);
        QCOMPARE(store.saveConfig(), 0);
    }
    QCOMPARE(timerPlaces(dir.readFile(kConfigName)), places);
    ReadWriteConfig reloaded(path);
    QCOMPARE(fixtures::timersOf(reloaded), timers);
    QCOMPARE(reloaded.getLangID(), 1);
}

// Starts from one loaded timer, so the three added ones get indexes 1, 2 and 3, and the later
// calls address them by those numbers. The mix covers weekly and dated timers, enabled and
// disabled ones, and none, one or two actions.
void TimerStoreTest::timersRoundTripEveryField()
{
    TempWorkDir dir;
    auto store = storeWithTimers(dir, "<timer><id>2</id><type>1</type><name>clock</name>"
                                      "<time>06:10</time><onstart>true</onstart></timer>");
    // Weekly and dated timers as the bundle pages make them.
    QCOMPARE(store->AddTimer(3, 0, 1, "clock", "", "07:05", "1:2:3", true), 1);
    store->AddTimerDevice(1, 2, "0x0101", 1, 8, 1);
    QCOMPARE(store->AddTimer(5, 1, 0, "clock", "2031-04-09", "18:30", "", false), 2);
    store->AddTimerDevice(2, 0, "0x0127", 0, 17, 2);
    store->AddTimerDevice(2, 4, "0x0203", 1, 21, 0);
    QCOMPARE(store->AddTimer(6, 0, 0, "clock", "2031-05-01", "09:00", "7", true), 3);
    // Changes the type after the timer was added, so the saved value has to come from the setter
    // and not from what AddTimer() was given.
    store->SetTimerType(3, 1);
    const QStringList made = fixtures::timersOf(*store);
    QCOMPARE(made.size(), 4);
    QCOMPARE(store->saveConfig(), 0);
    QCOMPARE(fixtures::timersOf(ReadWriteConfig(dir.filePath(kConfigName))), made);
}

// The flag is read as a word, not as a number. Empty text, "0" and "false" in each spelling listed
// here switch the timer off, and other text switches it on; so "00" counts as enabled although its
// number is 0.
void TimerStoreTest::onstartTextGivesTheEnabledFlag_data()
{
    QTest::addColumn<QString>("onstart");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("any other word") << "yes" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("FALSE") << "FALSE" << false;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("00 is a word") << "00" << true;
}

void TimerStoreTest::onstartTextGivesTheEnabledFlag()
{
    QFETCH(QString, onstart);
    QFETCH(bool, enabled);
    TempWorkDir dir;
    // The timer is of type 0 on purpose: HasTimerOpen() looks at weekly timers, so with a single
    // weekly one its answer has to equal that timer's flag.
    auto store = storeWithTimers(
        dir, "<timer><type>0</type><onstart>" + onstart.toUtf8() + "</onstart></timer>");
    QCOMPARE(store->getControlTimerCount(), 1);
    QCOMPARE(store->getControlTimer(0).onoff, enabled);
    QCOMPARE(store->HasTimerOpen(), enabled);
}

// Edits, deletes and adds timers and books a meeting before saving. After the reload the edited
// and the added timer are there with their actions, while the meeting and the two timers the
// booking made are gone.
void TimerStoreTest::timersAreSavedWithTheirDeviceActionsAndMeetingsAreNot()
{
    TempWorkDir dir;
    const QString path = configFile(dir, fixtures::fullConfig());
    QVERIFY(!path.isEmpty());
    QList<t_timer> expected;
    {
        ReadWriteConfig store(path);
        QCOMPARE(store.getControlTimerCount(), 2);
        store.SetTimerTime(0, "08:45");
        store.AddTimerDevice(0, 1, "0x0102", 1, 8, 0);
        store.AddTimerDevice(0, 0, "0x0127", 0, 17, 1);
        // The deletion comes before the next AddTimer(), so the new timer takes index 1 and the
        // action added after it lands on that timer.
        store.deleteControlTimer(1);
        store.AddTimer(2, 0, 0, "clock", "2018-12-18", "06:00", "6:7", false);
        store.AddTimerDevice(1, 2, "0x0131", 1, 8, 0);
        QCOMPARE(store.bookMeeting("Plan", "2024-05-10", "09:00", "10:00", "Wu", "1234",
                                   {device("Hall", 0, {{"on", "0x0101", 1, 8}})}),
                 0);
        // The file's two timers, less one deleted, plus one added, plus the start and end timers
        // of the booking, make four.
        QCOMPARE(store.getControlTimerCount(), 4);
        // Keeps just indexes 0 and 1. The booking's timers stand at 2 and 3 and are left out
        // because the save is expected to skip them.
        expected << store.getControlTimer(0) << store.getControlTimer(1);
        QCOMPARE(store.saveConfig(), 0);
    }
    ReadWriteConfig store(path);
    QCOMPARE(store.getMeetingCount(), 0);
    QCOMPARE(store.getControlTimerCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const t_timer loaded = store.getControlTimer(i);
        const t_timer &made = expected.at(i);
        QCOMPARE(loaded.id, made.id);
        QCOMPARE(loaded.type, made.type);
        QCOMPARE(loaded.name, made.name);
        QCOMPARE(loaded.time, made.time);
        QCOMPARE(loaded.week, made.week);
        QCOMPARE(loaded.onoff, made.onoff);
        QCOMPARE(loaded.devices.size(), made.devices.size());
        for (int k = 0; k < made.devices.size(); ++k) {
            QCOMPARE(loaded.devices.at(k).deviceIndex, made.devices.at(k).deviceIndex);
            QCOMPARE(loaded.devices.at(k).itemid, made.devices.at(k).itemid);
            QCOMPARE(loaded.devices.at(k).status, made.devices.at(k).status);
            QCOMPARE(loaded.devices.at(k).itemattr, made.devices.at(k).itemattr);
            QCOMPARE(loaded.devices.at(k).currentState, made.devices.at(k).currentState);
        }
    }
    QCOMPARE(store.GetTimerTime(0), QString("08:45"));
    QCOMPARE(store.GetDevicesListCount(0), 2);
    QCOMPARE(store.GetTimerWeek(1), QString("6:7"));
    QCOMPARE(store.GetDeviceIndex(1, 0), 2);
}

// Fixes the layout of a saved timer: the names, order and text of its children. Reordering or
// renaming what a save writes breaks this test even when the store itself still reads the file.
void TimerStoreTest::savedTimerKeepsTheChildrenThatOlderReadersKnow()
{
    TempWorkDir dir;
    auto store = storeWithTimers(dir, "<network><wifissid>x</wifissid></network>");
    store->AddTimer(0, 0, 0, "clock", "2018-12-18", "07:05", "1:2:3", true);
    store->AddTimerDevice(0, 3, "0x0103", 0, 8, 1);
    QCOMPARE(store->saveConfig(), 0);

    QDomDocument saved;
    QVERIFY(saved.setContent(dir.readFile(kConfigName)));
    const QDomNodeList timers = saved.elementsByTagName("timer");
    QCOMPARE(timers.size(), 1);
    // The six children that files always had come first, as such a reader
    // expects them; the date, then one "device" element per action follow.
    QStringList children;
    // A "device" element is recorded without its text, because text() would run the action's
    // children together into one string. The action's children are listed separately below.
    for (QDomElement c = timers.at(0).firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c.tagName() + '=' + (c.tagName() == "device" ? QString() : c.text());
    QCOMPARE(children, QStringList({"id=0", "type=0", "name=clock", "time=07:05", "repeat=1:2:3",
                                    "onstart=true", "date=2018-12-18", "device="}));
    QStringList action;
    const QDomElement device = timers.at(0).firstChildElement("device");
    for (QDomElement c = device.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        action << c.tagName() + '=' + c.text();
    // The order in the file differs from the order of the arguments: AddTimerDevice(0, 3,
    // "0x0103", 0, 8, 1) puts the device index 3 fourth, behind item id, status and attribute.
    QCOMPARE(action, QStringList({"itemid=0x0103", "status=0", "itemattr=8", "deviceindex=3",
                                  "currentstate=1"}));
    // The settings around stay as they were.
    QCOMPARE(saved.documentElement().firstChildElement("network").firstChildElement("wifissid").text(),
             QString("x"));
}

// Each row is one "timer" element with the date and the actions expected from it. An action is
// written as one line of five values, so "4 0x0127 0 17 2" means device 4, item "0x0127", status
// 0, attribute 17, state 2.
void TimerStoreTest::dateAndDeviceChildrenLoad_data()
{
    QTest::addColumn<QByteArray>("timer");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("actions"); // deviceIndex itemid status itemattr currentState

    QTest::newRow("none: the file of a panel without saved actions")
        << QByteArray("<timer><type>0</type><time>07:30</time></timer>") << "" << QStringList();
    QTest::newRow("two, in order")
        << QByteArray("<timer><type>0</type><device><itemid>0x0101</itemid><status>1</status>"
                      "<itemattr>8</itemattr><deviceindex>0</deviceindex><currentstate>0</currentstate>"
                      "</device><device><itemid>0x0127</itemid><status>0</status><itemattr>17</itemattr>"
                      "<deviceindex>4</deviceindex><currentstate>2</currentstate></device></timer>")
        << "" << QStringList({"0 0x0101 1 8 0", "4 0x0127 0 17 2"});
    // An empty "device" element still counts as an action. Its item id is empty, which leaves two
    // spaces in a row in "0  0 0 0".
    QTest::newRow("missing children read as empty and 0")
        << QByteArray("<timer><device><itemid>0x0101</itemid></device><device/></timer>") << ""
        << QStringList({"0 0x0101 0 0 0", "0  0 0 0"});
    // Actions are taken from direct children of the timer. The "device" here sits one level
    // deeper, inside "extra", and so gives none.
    QTest::newRow("devices of another element are not the timer's")
        << QByteArray("<timer><extra><device><itemid>0x0101</itemid></device></extra></timer>")
        << "" << QStringList();
    QTest::newRow("dated timer with its date")
        << QByteArray("<timer><type>1</type><date>2031-04-09</date></timer>") << "2031-04-09"
        << QStringList();
    // Its day was never written: it has none, and so never fires.
    QTest::newRow("dated timer of a file from before dates")
        << QByteArray("<timer><type>1</type><time>06:10</time></timer>") << "" << QStringList();
    QTest::newRow("dated timer with an empty date")
        << QByteArray("<timer><type>1</type><date/></timer>") << "" << QStringList();
    QTest::newRow("weekly timer with a date")
        << QByteArray("<timer><type>0</type><date>2031-04-09</date></timer>") << "2031-04-09"
        << QStringList();
}

// Loads the row's element as the sole timer of a file and turns its actions into the same
// five-value lines as the table, so their order is compared too.
void TimerStoreTest::dateAndDeviceChildrenLoad()
{
    QFETCH(QByteArray, timer);
    QFETCH(QString, date);
    QFETCH(QStringList, actions);
    TempWorkDir dir;
    auto store = storeWithTimers(dir, timer);
    QCOMPARE(store->getControlTimerCount(), 1);
    QCOMPARE(store->getControlTimer(0).date, date);
    QStringList loaded;
    for (const t_timerdevice &d : store->getControlTimer(0).devices)
        loaded << QStringLiteral("%1 %2 %3 %4 %5").arg(d.deviceIndex).arg(d.itemid).arg(d.status)
                      .arg(d.itemattr).arg(d.currentState);
    QCOMPARE(loaded, actions);
}

// Two things decide what a file can hold: XML 1.0 forbids some characters in any encoding, and the
// declared encoding limits the rest. The rows combine a declaration, the call to try, the text to
// pass and the log line it must give. A new timer, a change to a timer and a booking each have a
// message of their own.
void TimerStoreTest::timerTheFileCannotHoldIsRefusedWhereItIsMade_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString added = "Timer refused: the settings file cannot hold its characters";
    const QString changed = "Timer change refused: the settings file cannot hold its characters";
    const QString meeting = "Meeting refused: the settings file cannot hold its timers' characters";
    // U+0001 is no legal character in XML 1.0, so even a UTF-8 file can't hold it.
    const QString control = QString("a") + QChar(0x01);
    // The key symbol is a legal XML character, but neither ISO-8859-1 nor GBK has it. These rows
    // are refused because of the declaration at the head of the file, not because of the character
    // as such.
    const QString key = QString::fromUtf8("key 🔑");
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const QByteArray gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?>";

    QTest::newRow("name with a control character") << utf8 << "name" << control << added;
    QTest::newRow("name beyond Latin-1") << latin1 << "name" << key << added;
    QTest::newRow("name beyond GBK") << gbk << "name" << key << added;
    QTest::newRow("date beyond Latin-1") << latin1 << "date" << key << added;
    // U+FFFF fits into a QString but is no XML character, so it is refused in a UTF-8 file as
    // well.
    QTest::newRow("week that is no character") << utf8 << "week" << QString(QChar(0xFFFF)) << added;
    QTest::newRow("device of a new timer") << utf8 << "device" << control << changed;
    QTest::newRow("time of a new timer") << latin1 << "time" << key << changed;
    QTest::newRow("meeting date") << utf8 << "meeting" << control << meeting;
    QTest::newRow("meeting date beyond GBK") << gbk << "meeting" << key << meeting;
}

// Tries one refused call on a store with three timers: one from the file, one added and saved, one
// added since the last save. The refusal has to come at the call itself and leave timers and
// meetings untouched, so that the later save has nothing to leave out.
void TimerStoreTest::timerTheFileCannotHoldIsRefusedWhereItIsMade()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    TempWorkDir dir;
    const QString path =
        configFile(dir, declaration + "<config><properties><langid>0</langid></properties>"
                                      "<timer><id>1</id><type>0</type><time>07:30</time></timer>"
                                      "</config>");
    QVERIFY(!path.isEmpty());
    LogCapture log;
    QStringList timers;
    {
        ReadWriteConfig store(path);
        // The file's own timer has index 0, so this one gets 1, and the next one, which stays
        // unsaved for now, gets 2.
        QCOMPARE(store.AddTimer(2, 0, 0, "clock", "", "08:00", "1:2", true), 1);
        QCOMPARE(store.saveConfig(), 0);
        // Made after the last save: the file doesn't hold it yet.
        QCOMPARE(store.AddTimer(3, 1, 0, "clock", "2031-04-09", "09:00", "", true), 2);
        const QStringList before = fixtures::timersOf(store);
        // Drops whatever loading, adding and saving logged, so the count below covers the refused
        // call alone.
        log.clear();
        // The word from the table picks the call. AddTimer() and bookMeeting() report a refusal as
        // -1, while the two setters show it just in the log. A word that matches no branch would
        // make no call, and the check for exactly one refusal would fail.
        if (operation == "name")
            QCOMPARE(store.AddTimer(4, 0, 0, text, "", "10:00", "1", true), -1);
        else if (operation == "date")
            QCOMPARE(store.AddTimer(4, 1, 0, "clock", text, "10:00", "", true), -1);
        else if (operation == "week")
            QCOMPARE(store.AddTimer(4, 0, 0, "clock", "", "10:00", text, true), -1);
        else if (operation == "device")
            store.AddTimerDevice(2, 0, text, 1, 8, 0);
        else if (operation == "time")
            store.SetTimerTime(2, text);
        else if (operation == "meeting")
            QCOMPARE(store.bookMeeting("Plan", text, "09:00", "10:00", "Wu", "1234", {}), -1);
        QCOMPARE(log.count(refusal), 1);
        // The refused call changed nothing halfway: no fourth timer, no extra action and no
        // altered time. For a booking this also means that neither of its two timers stayed
        // behind.
        QCOMPARE(fixtures::timersOf(store), before);
        QCOMPARE(store.getMeetingCount(), 0);
        timers = before;
        log.clear();
        // Nothing is left for the save to drop.
        QCOMPARE(store.saveConfig(), 0);
        // The save both returns 0 and logs nothing, so it found no timer that it couldn't write.
        QCOMPARE(log.lines(), QStringList());
    }
    QCOMPARE(fixtures::timersOf(ReadWriteConfig(path)), timers);
}

// A save must rewrite the fields it knows and carry over what it doesn't: here an unknown "note",
// a comment between the children, and an unknown "label" inside a device action. The time is
// changed first, so the save has a real edit to make in that element.
void TimerStoreTest::otherChildrenOfATimerSurviveASave()
{
    TempWorkDir dir;
    auto store = storeWithTimers(dir, R"(<timer><id>1</id><note>kitchen</note><type>0</type>
        <!--set by the installer--><time>07:30</time><onstart>true</onstart>
        <device><itemid>0x0101</itemid><status>1</status><label>lamp</label></device></timer>)");
    store->SetTimerTime(0, "08:00");
    const QStringList timers = fixtures::timersOf(*store);
    QCOMPARE(store->saveConfig(), 0);

    QDomDocument saved;
    QVERIFY(saved.setContent(dir.readFile(kConfigName)));
    const QDomElement timer = saved.documentElement().firstChildElement("timer");
    QCOMPARE(timer.firstChildElement("note").text(), QString("kitchen"));
    QCOMPARE(timer.firstChildElement("time").text(), QString("08:00"));
    bool comment = false;
    // toComment() on a node that is no comment gives a null one with empty data, so the comparison
    // is just false there and the loop needs no check of the node type.
    for (QDomNode n = timer.firstChild(); !n.isNull(); n = n.nextSibling())
        comment = comment || n.toComment().data() == "set by the installer";
    QVERIFY(comment);
    QCOMPARE(timer.firstChildElement("device").firstChildElement("label").text(), QString("lamp"));
    QCOMPARE(fixtures::timersOf(ReadWriteConfig(dir.filePath(kConfigName))), timers);
}

// Covers the setters on a timer that the file already holds, first one loaded from it, then one
// that a save has written. A refusal doesn't block the timer: the valid time set afterwards is
// accepted.
void TimerStoreTest::changeTheFileCouldNotHoldIsRefusedForItsTimers()
{
    TempWorkDir dir;
    auto store = storeWithTimers(dir, "<timer><id>1</id><type>0</type><time>07:30</time>"
                                      "<repeat>1</repeat><onstart>true</onstart></timer>");
    LogCapture log;
    store->SetTimerTime(0, QString("07") + QChar(0x01));
    store->SetTimerWeek(0, QString("1") + QChar(0xFFFF));
    store->AddTimerDevice(0, 0, QString("0x01") + QChar(0x1b), 1, 8, 0);
    // One refusal per call, three in all. The bad time, week and action are each checked on their
    // own, and one refusal doesn't silence the next.
    QCOMPARE(log.count("Timer change refused: the settings file cannot hold its characters"), 3);
    store->SetTimerTime(0, "08:15");
    const QStringList loaded = fixtures::timersOf(*store);
    // The whole timer as text: the time is the accepted "08:15", the week is still "1", and no
    // action follows the enabled flag, so none of the refused values got in.
    QCOMPARE(loaded, QStringList("id=1 type=0 workStates=0 name= date= time=08:15 week=1 "
                                 "onoff=true"));

    // A timer made on the panel is held by the file once a save wrote it.
    QCOMPARE(store->AddTimer(2, 0, 0, "clock", "", "09:00", "2", true), 1);
    QCOMPARE(store->saveConfig(), 0);
    const QStringList saved = fixtures::timersOf(*store);
    store->SetTimerTime(1, QString("09") + QChar(0x01));
    // The log isn't cleared in between, so the count goes on from three: the refused change to
    // timer 1 makes it four.
    QCOMPARE(log.count("Timer change refused: the settings file cannot hold its characters"), 4);
    QCOMPARE(fixtures::timersOf(*store), saved);
    QCOMPARE(store->saveConfig(), 0);
    QCOMPARE(fixtures::timersOf(ReadWriteConfig(dir.filePath(kConfigName))), saved);
}

// A row names a seed file and the log line its save gives. An empty refusal stands for a save that
// succeeds, so the same column also decides which return value and which comparison the test
// expects.
void TimerStoreTest::filesFoundByFuzzingKeepEverySettingAndTimer_data()
{
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("refusal"); // the save's log line; empty when it saves
    // The timer element inside a key is a timer, and no part of the key's
    // value.
    QTest::newRow("timer inside a key") << "timer_inside_a_key" << "";
    // The reader takes the look-alike declaration's encoding, the writer
    // doesn't: the file can't hold the timer's name any more.
    QTest::newRow("look-alike declaration, Chinese timer name")
        << "lookalike_declaration_timer_name"
        << "Settings not saved: the settings file cannot hold timer 0";
    // The timer's name doesn't read back as written, but a save writes the
    // timer's fields afresh: the setters check what a save writes.
    QTest::newRow("timer field that reads back changed")
        << "timer_field_reads_back_changed" << "";
}

// Loads a seed, changes the password and saves. Depending on the row, either the new settings are
// read back from the file or the file keeps its old bytes.
void TimerStoreTest::filesFoundByFuzzingKeepEverySettingAndTimer()
{
    QFETCH(QString, seed);
    QFETCH(QString, refusal);
    // The macro has to be a string literal, since it is joined with the "/" at compile time. The
    // seed's name is added at run time.
    QFile seedFile(QStringLiteral(KELVARA_SETTINGS_SEEDS "/") + seed);
    QVERIFY(seedFile.open(QIODevice::ReadOnly));
    const QByteArray file = seedFile.readAll();
    TempWorkDir dir;
    const QString path = configFile(dir, file);
    QVERIFY(!path.isEmpty());
    LogCapture log;
    QStringList settings;
    QStringList timers;
    {
        ReadWriteConfig store(path);
        QCOMPARE(store.getControlTimerCount(), 1);
        // Without a change a refused save and a successful one would be hard to tell apart. With
        // the new password the file has to differ after a save that works and stay the same after
        // one that doesn't.
        store.setPassword("2468");
        QCOMPARE(store.getPassword(), QString("2468"));
        settings = allSettings(store);
        timers = fixtures::timersOf(store);
        // Loading a seed may log lines of its own. They are dropped here because the next
        // comparison takes the whole log.
        log.clear();
        QCOMPARE(store.saveConfig(), refusal.isEmpty() ? 0 : -1);
        QCOMPARE(log.lines(), refusal.isEmpty() ? QStringList() : QStringList(refusal));
    }
    ReadWriteConfig reloaded(path);
    // A save that can't write one timer writes nothing at all: the file is compared byte for byte,
    // so the new password isn't in it either.
    if (refusal.isEmpty())
        QCOMPARE(allSettings(reloaded), settings);
    else
        QCOMPARE(dir.readFile(kConfigName), file);
    // Holds in both cases. No timer was edited, so after a refused save the old file still gives
    // the same timers as the store had.
    QCOMPARE(fixtures::timersOf(reloaded), timers);
}

// The answer is 0 when the first time is later, 1 when both are the same minute and 2 when the
// first is earlier. Parts that are missing or no numbers count as 0, so "8" equals "08:00" and
// "ab:cd" equals "00:00"; a third part is ignored.
void TimerStoreTest::compareTimeOrdersHoursThenMinutes_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("same minute") << "08:05" << "08:05" << 1;
    QTest::newRow("one minute earlier") << "08:05" << "08:06" << 2;
    QTest::newRow("later hour, smaller minute") << "09:00" << "08:59" << 0;
    QTest::newRow("no leading zeros") << "8:5" << "08:05" << 1;
    QTest::newRow("hours decide first") << "07:59" << "08:00" << 2;
    QTest::newRow("not numbers count 0") << "ab:cd" << "00:00" << 1;
    QTest::newRow("no colon, hour only, against minute 0") << "8" << "08:00" << 1;
    QTest::newRow("no colon against a later minute") << "8" << "08:01" << 2;
    QTest::newRow("no colon on both sides") << "9" << "8" << 0;
    QTest::newRow("both empty") << "" << "" << 1;
    QTest::newRow("trailing colon") << "08:" << "08:00" << 1;
    QTest::newRow("seconds are not read") << "08:05:59" << "08:05:00" << 1;
}

void TimerStoreTest::compareTimeOrdersHoursThenMinutes()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(ReadWriteConfig::compareTime(a, b), expected);
    // Swapping the sides swaps the answer.
    QCOMPARE(ReadWriteConfig::compareTime(b, a), 2 - expected);
}

// The list always starts with A at 09:00 and B at 14:00 on the same day. Each row inserts a third
// meeting and gives the index it must get, which covers the order by day, then by start, and the
// rule that an equal start goes behind the one already there.
void TimerStoreTest::meetingsStayInDateAndStartOrder_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("order");
    const QString a = "2024-05-10 09:00 A";
    const QString b = "2024-05-10 14:00 B";
    QTest::newRow("between the two") << "2024-05-10" << "11:00" << 1
                                     << QStringList{a, "2024-05-10 11:00 new", b};
    QTest::newRow("earlier day, later hour") << "2024-05-09" << "16:00" << 0
                                             << QStringList{"2024-05-09 16:00 new", a, b};
    QTest::newRow("tie goes behind") << "2024-05-10" << "14:00" << 2
                                     << QStringList{a, b, "2024-05-10 14:00 new"};
    QTest::newRow("tie with the first goes behind it")
        << "2024-05-10" << "09:00" << 1 << QStringList{a, "2024-05-10 09:00 new", b};
    QTest::newRow("later day, earlier hour") << "2024-05-11" << "08:00" << 2
                                             << QStringList{a, b, "2024-05-11 08:00 new"};
    // "00:00" is earlier than both starts, yet the meeting goes last: the day is compared before
    // the time.
    QTest::newRow("next month") << "2024-06-01" << "00:00" << 2
                                << QStringList{a, b, "2024-06-01 00:00 new"};
    // With a date that can't be read as a day, the start times alone decide: 08:00 comes before
    // 09:00, so the meeting goes to index 0 and keeps its date text as given.
    QTest::newRow("invalid date counts as the same day")
        << "10.05.2024" << "08:00" << 0 << QStringList{"10.05.2024 08:00 new", a, b};
}

// AddMeeting() takes the timer index, theme, date, start, end, contact and code, and returns the
// place the meeting got, which need not be the end of the list.
void TimerStoreTest::meetingsStayInDateAndStartOrder()
{
    QFETCH(QString, date);
    QFETCH(QString, start);
    QFETCH(int, index);
    QFETCH(QStringList, order);
    TempWorkDir dir;
    auto store = emptyStore(dir);
    QCOMPARE(store->AddMeeting(0, "B", "2024-05-10", "14:00", "15:00", "", ""), 0);
    // A is added second but starts earlier, so it also gets index 0 and pushes B to 1. The rows
    // count on that order.
    QCOMPARE(store->AddMeeting(2, "A", "2024-05-10", "09:00", "10:00", "", ""), 0);
    QCOMPARE(store->AddMeeting(4, "new", date, start, "23:59", "Zhao", "4321"), index);
    QCOMPARE(meetingStarts(*store), order);

    // Read at the index the insertion gave, so it also shows that the meeting's other fields moved
    // into that place together with its date and start.
    const name added = store->getMeeting(index);
    QCOMPARE(added.timerIndex, 4);
    QCOMPARE(added.endTime, QString("23:59"));
    QCOMPARE(added.linkMan, QString("Zhao"));
    QCOMPARE(added.meetingCode, QString("4321"));
}

// deleteMeeting() removes the first meeting whatever number it is given, and the first is the
// earliest as long as no date was changed. Both 5 and -1 lie outside the list and still remove
// one.
void TimerStoreTest::deleteMeetingRemovesTheEarliest()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    store->deleteMeeting(0); // an empty list stays as it is
    QCOMPARE(store->getMeetingCount(), 0);
    store->AddMeeting(0, "late", "2024-05-12", "09:00", "10:00", "", "");
    store->AddMeeting(0, "early", "2024-05-10", "09:00", "10:00", "", "");
    store->AddMeeting(0, "middle", "2024-05-11", "09:00", "10:00", "", "");
    // The three were added as late, early, middle and are kept as early, middle, late. This
    // removes "early" and leaves "middle" first; the call with -1 further down removes "middle".
    store->deleteMeeting(5);
    QCOMPARE(store->getMeetingCount(), 2);
    QCOMPARE(store->GetMeetingTheme(0), QString("middle"));
    store->deleteMeeting(-1);
    QCOMPARE(store->GetMeetingTheme(0), QString("late"));

    // A changed meeting keeps its place: the list is not sorted again.
    store->AddMeeting(0, "first", "2024-05-01", "09:00", "10:00", "", "");
    // Moves the date behind that of "late", yet the meeting stays at index 0. After such a change
    // the list is no longer in date order, and code that takes the first one for the earliest
    // can't rely on it.
    store->SetMeetingDate(0, "2024-12-31");
    QCOMPARE(store->GetMeetingTheme(0), QString("first"));
    QCOMPARE(store->GetMeetingDate(0), QString("2024-12-31"));
}

// The test makes two timers and two meetings, so 2 is the first index past the end. The number has
// to follow if the test creates more.
void TimerStoreTest::indexesOutsideTheListsChangeNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("count") << 2;
    QTest::newRow("far beyond") << 1000;
}

// Calls the setters with a bad index first, checks that both lists are as they were, then calls
// the getters. A bad index is no error for the caller: setters do nothing, and getters give a
// default value.
void TimerStoreTest::indexesOutsideTheListsChangeNothing()
{
    QFETCH(int, index);
    TempWorkDir dir;
    auto store = emptyStore(dir);
    for (int i = 0; i < 2; ++i) {
        // Both timers and both meetings are alike, so one copy taken before the calls can serve as
        // the reference for either timer, and the order in which equal meetings are kept doesn't
        // matter.
        store->AddTimer(7, 1, 1, "clock", "2024-05-10", "10:00", "1", true);
        store->AddTimerDevice(i, 3, "0x0101", 1, 8, 2);
        store->AddMeeting(7, "T", "2024-05-10", "10:00", "11:00", "L", "C");
    }
    const t_timer before = store->getControlTimer(1);

    store->setControlTimer(index, t_timer());
    store->deleteControlTimer(index);
    store->SetTimerTime(index, "11:11");
    store->SetTimerWeek(index, "1");
    store->SetTimerState(index, false);
    store->SetTimerType(index, 0);
    store->ClearDevicesList(index);
    store->AddTimerDevice(index, 0, "0x0202", 0, 8, 0);
    store->setMeeting(index, name());
    store->SetMeetingTimerIndex(index, 9);
    store->SetMeetingTheme(index, "x");
    store->SetMeetingDate(index, "x");
    store->SetMeetingStartTime(index, "x");
    store->SetMeetingEndTime(index, "x");
    store->SetMeetingLinkMan(index, "x");
    store->SetMeetingCode(index, "x");

    QCOMPARE(store->getControlTimerCount(), 2);
    QCOMPARE(store->getMeetingCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const t_timer t = store->getControlTimer(i);
        QCOMPARE(t.time, before.time);
        QCOMPARE(t.type, before.type);
        QVERIFY(t.onoff);
        QCOMPARE(t.devices.size(), 1);
        QCOMPARE(store->GetMeetingTheme(i), QString("T"));
        QCOMPARE(store->GetMeetingTimerIndex(i), 7);
        QCOMPARE(store->GetMeetingCode(i), QString("C"));
    }

    // A bad index gives a timer with its fields at their defaults, the same as the bare element
    // gives on loading. A caller that has to tell the two apart must check the index against the
    // count.
    const t_timer none = store->getControlTimer(index);
    QCOMPARE(none.id, 0);
    QVERIFY(none.name.isEmpty() && none.time.isEmpty() && none.date.isEmpty());
    QVERIFY(!none.onoff && !none.executed && none.devices.isEmpty());
    QCOMPARE(store->GetTimerId(index), 0);
    QCOMPARE(store->GetTimerType(index), 0);
    QCOMPARE(store->GetTimerName(index), QString());
    QCOMPARE(store->GetTimerTime(index), QString());
    QCOMPARE(store->GetTimerWeek(index), QString());
    QCOMPARE(store->GetTimerState(index), false);
    QCOMPARE(store->GetDevicesListCount(index), 0);
    // The device index answers -1 where the other numbers answer 0, because 0 is a valid device
    // index and couldn't mark a missing action.
    QCOMPARE(store->GetDeviceIndex(index, 0), -1);
    QCOMPARE(store->GetDeviceCurState(index, 0), 0);
    // A device position outside an existing timer's actions.
    QCOMPARE(store->GetDeviceIndex(0, index), -1);
    QCOMPARE(store->GetDeviceCurState(0, index), 0);

    const name noMeeting = store->getMeeting(index);
    QCOMPARE(noMeeting.timerIndex, 0);
    QVERIFY(noMeeting.theme.isEmpty() && noMeeting.meetingCode.isEmpty());
    QCOMPARE(store->GetMeetingTimerIndex(index), 0);
    QCOMPARE(store->GetMeetingTheme(index), QString());
    QCOMPARE(store->GetMeetingDate(index), QString());
    QCOMPARE(store->GetMeetingStartTime(index), QString());
    QCOMPARE(store->GetMeetingEndTime(index), QString());
    QCOMPARE(store->GetMeetingLinkMan(index), QString());
    QCOMPARE(store->GetMeetingCode(index), QString());
}

// Changes four fields of one timer and reads all of them back, so a setter that touches a
// neighbouring field or the other timer is noticed.
void TimerStoreTest::timerFieldSettersChangeOneField()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    QCOMPARE(store->AddTimer(3, 0, 1, "clock", "2024-05-10", "07:30", "1:3:5", true), 0);
    QCOMPARE(store->AddTimer(4, 0, 0, "clock", "", "08:00", "2", false), 1);
    store->AddTimerDevice(0, 2, "0x0101", 1, 8, 1);

    store->SetTimerTime(0, "06:45");
    store->SetTimerWeek(0, "6:7");
    store->SetTimerState(0, false);
    store->SetTimerType(0, 1);

    const t_timer t = store->getControlTimer(0);
    QCOMPARE(t.id, 3);
    QCOMPARE(t.type, 1);
    QCOMPARE(t.workStates, 1);
    QCOMPARE(t.name, QString("clock"));
    QCOMPARE(t.date, QString("2024-05-10"));
    QCOMPARE(t.time, QString("06:45"));
    QCOMPARE(t.week, QString("6:7"));
    QVERIFY(!t.onoff);
    QCOMPARE(t.devices.size(), 1);
    QCOMPARE(store->GetTimerTime(1), QString("08:00"));

    // setControlTimer replaces every field, executed and actions included.
    t_timer replacement;
    replacement.id = 11;
    replacement.name = "other";
    replacement.executed = true;
    store->setControlTimer(0, replacement);
    const t_timer r = store->getControlTimer(0);
    QCOMPARE(r.id, 11);
    QCOMPARE(r.name, QString("other"));
    QVERIFY(r.executed);
    QVERIFY(r.devices.isEmpty());
    // The copy taken earlier is independent of the store, so it can be added again although the
    // timer it came from has been replaced. It goes to the end, behind the two there are.
    QCOMPARE(store->addControlTimer(t), 2);
}

// The second argument of GetDeviceIndex() is the position in the action list, and the result is
// the device that action belongs to. Position 0 gives 4 and position 1 gives 2: the list keeps the
// order of adding and isn't sorted by device.
void TimerStoreTest::timerDeviceActionsKeepTheirOrder()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    store->AddTimer(0, 0, 0, "clock", "", "07:00", "1", true);
    store->AddTimerDevice(0, 4, "0x0101", 1, 8, 0);
    store->AddTimerDevice(0, 2, "0x0203", 0, 21, 3);
    QCOMPARE(store->GetDevicesListCount(0), 2);
    QCOMPARE(store->GetDeviceIndex(0, 0), 4);
    QCOMPARE(store->GetDeviceIndex(0, 1), 2);
    QCOMPARE(store->GetDeviceCurState(0, 1), 3);
    const t_timerdevice second = store->getControlTimer(0).devices.at(1);
    QCOMPARE(second.itemid, QString("0x0203"));
    QCOMPARE(second.status, 0);
    QCOMPARE(second.itemattr, 21);
    store->ClearDevicesList(0);
    QCOMPARE(store->GetDevicesListCount(0), 0);
}

// GetTimerCount() counts just the weekly timers, those of type 0, and getControlTimerCount()
// counts them all: 2 against 4 here. An index for the getters therefore has to be checked against
// the second one.
void TimerStoreTest::weeklyTimerCountAndOpenFlag()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    QCOMPARE(store->GetTimerCount(), 0);
    QVERIFY(!store->HasTimerOpen());
    store->AddTimer(0, 0, 0, "clock", "", "07:00", "1", false);
    store->AddTimer(1, 1, 0, "start_meeting", "2024-05-10", "09:00", "1:2:3:4:5:6:0", true);
    store->AddTimer(2, 1, 1, "end_meeting", "2024-05-10", "10:00", "1:2:3:4:5:6:0", true);
    store->AddTimer(3, 0, 0, "clock", "", "08:00", "2", false);
    QCOMPARE(store->GetTimerCount(), 2);
    QCOMPARE(store->getControlTimerCount(), 4);
    // Enabled dated timers don't count.
    QVERIFY(!store->HasTimerOpen());
    // Index 3 is the second weekly timer. Enabling it turns the answer to true, although the
    // enabled meeting timers at 1 and 2 didn't.
    store->SetTimerState(3, true);
    QVERIFY(store->HasTimerOpen());
}

// The text numbers the days from 1 for Monday to 7 for Sunday, separated by colons. The list text
// has no separators, is ascending and holds a day once, so "5:1:5" gives "15" and a count of 2.
// The 0 in the meeting timers' week text is no day here.
void TimerStoreTest::weekListTextsAndDays_data()
{
    QTest::addColumn<QString>("weekStr");
    QTest::addColumn<QString>("listStr");
    QTest::addColumn<int>("count");
    QTest::newRow("Monday, Wednesday, Friday") << "1:3:5" << "135" << 3;
    QTest::newRow("meeting week text skips 0") << "1:2:3:4:5:6:0" << "123456" << 6;
    QTest::newRow("empty") << "" << "" << 0;
    QTest::newRow("Sunday only") << "7" << "7" << 1;
    QTest::newRow("out of order and repeated") << "5:1:5" << "15" << 2;
    // 8 and -1 are outside 1 to 7, "x" is no number, and the double colon leaves an empty part.
    // What remains is 2 and 3; one bad part doesn't spoil the others.
    QTest::newRow("out of range and words skipped") << "8:-1:x:2::3" << "23" << 2;
    QTest::newRow("whole week") << "7:6:5:4:3:2:1" << "1234567" << 7;
}

void TimerStoreTest::weekListTextsAndDays()
{
    QFETCH(QString, weekStr);
    QFETCH(QString, listStr);
    QFETCH(int, count);
    TempWorkDir dir;
    auto store = emptyStore(dir);
    store->SetWeekList("1:2:3:4:5:6:7"); // what the list held before is replaced
    store->SetWeekList(weekStr);
    QCOMPARE(store->GetWeekListStr(), listStr);
    QCOMPARE(store->GetWeekDayCount(), count);
    // IsWeekExist() counts days from 0 while the texts count from 1, hence the + 1: Monday is day
    // 0 here and "1" in the list.
    for (int day = 0; day < 7; ++day)
        QCOMPARE(store->IsWeekExist(day), listStr.contains(QString::number(day + 1)));
}

// Switches single days by their number from 0 to 6. Day 6 is set before day 0, yet the text is
// "17": the order of the calls leaves no trace, and 7 and -1 are ignored.
void TimerStoreTest::weekListDaysChangeOneByOne()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    QCOMPARE(store->GetWeekListStr(), QString());
    store->ChangeWeekValue(6, true);
    store->ChangeWeekValue(0, true);
    store->ChangeWeekValue(7, true);
    store->ChangeWeekValue(-1, true);
    QCOMPARE(store->GetWeekListStr(), QString("17"));
    QVERIFY(!store->IsWeekExist(7));
    QVERIFY(!store->IsWeekExist(-1));
    store->ChangeWeekValue(0, false);
    QCOMPARE(store->GetWeekListStr(), QString("7"));
    QCOMPARE(store->GetWeekDayCount(), 1);
}

// A booking makes one meeting and two timers, one that switches the devices on at the start and
// one that switches them off at the end. Three timers and an earlier meeting exist beforehand, so
// that the index of the meeting and that of its timers can't be confused.
void TimerStoreTest::bookingAddsStartAndEndTimersForMeetingDevices()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    for (int i = 0; i < 3; ++i)
        store->AddTimer(i, 0, 0, "clock", "", "07:00", "1", true);
    store->AddMeeting(0, "earlier", "2024-05-10", "08:00", "08:30", "", "");

    const QList<m_deviceObject> devices = {
        device("Hall light", 2, {{"on", "0x0101", 1, 8}, {"off", "0x0102", 0, 8}}),
        device("Desk light", 0, {{"on", "0x0201", 1, 8}}),
    };
    const int index = store->bookMeeting("Budget", "2024-05-10", "09:00", "10:30", "Chen",
                                         "5566", devices);
    // The meeting at 08:00 on the same day comes first, so this one gets index 1. The timers know
    // no such order and go to the end, at 3 and 4.
    QCOMPARE(index, 1);
    QCOMPARE(store->getControlTimerCount(), 5);

    const t_timer start = store->getControlTimer(3);
    QCOMPARE(start.id, 3);
    QCOMPARE(start.type, 1);
    QCOMPARE(start.workStates, 0);
    QCOMPARE(start.name, QString("start_meeting"));
    QCOMPARE(start.date, QString("2024-05-10"));
    QCOMPARE(start.time, QString("09:00"));
    QCOMPARE(start.week, QString("1:2:3:4:5:6:0"));
    QVERIFY(start.onoff);
    QVERIFY(!start.executed);
    const t_timer end = store->getControlTimer(4);
    QCOMPARE(end.id, 4);
    QCOMPARE(end.workStates, 1);
    QCOMPARE(end.name, QString("end_meeting"));
    QCOMPARE(end.time, QString("10:30"));
    QVERIFY(end.onoff);

    QCOMPARE(start.devices.size(), 2);
    QCOMPARE(end.devices.size(), 2);
    // The item ids come from each device's first state. The end timer uses the same item as the
    // start timer with status 0, and the hall light's second state, "0x0102", appears in neither.
    const QStringList items = {"0x0101", "0x0201"};
    const QList<int> currentStates = {2, 0};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(start.devices[i].itemid, items[i]);
        QCOMPARE(start.devices[i].status, 1);
        QCOMPARE(end.devices[i].itemid, items[i]);
        QCOMPARE(end.devices[i].status, 0);
        for (const t_timerdevice &action : {start.devices[i], end.devices[i]}) {
            QCOMPARE(action.deviceIndex, 0);
            QCOMPARE(action.itemattr, 8);
            // The current state is that of the device at the time of booking, 2 for the hall light
            // and 0 for the desk light, and it is the same in both timers.
            QCOMPARE(action.currentState, currentStates[i]);
        }
    }

    const name meeting = store->getMeeting(index);
    // The meeting keeps the index of its start timer; the end timer stands right behind it, at 4.
    // Nothing else links the two, so removing or reordering timers would make the number point
    // elsewhere.
    QCOMPARE(meeting.timerIndex, 3);
    QCOMPARE(meeting.theme, QString("Budget"));
    QCOMPARE(meeting.startTime, QString("09:00"));
    QCOMPARE(meeting.endTime, QString("10:30"));
    QCOMPARE(meeting.linkMan, QString("Chen"));
    QCOMPARE(meeting.meetingCode, QString("5566"));

    // Without meeting devices the two timers come without actions.
    QCOMPARE(store->bookMeeting("Solo", "2024-05-11", "09:00", "09:30", "", "", {}), 2);
    QCOMPARE(store->GetDevicesListCount(5), 0);
    QCOMPARE(store->GetDevicesListCount(6), 0);
    QCOMPARE(store->GetMeetingTimerIndex(2), 5);
}

// Ten is the limit for meetings, and a refused booking must leave no timers behind. The eleventh
// lies on an earlier day than the others, so it would show up at index 0 if it had been added.
void TimerStoreTest::bookingStopsAtTenMeetings()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    const QList<m_deviceObject> devices = {device("Hall", 0, {{"on", "0x0101", 1, 8}})};
    for (int i = 0; i < 10; ++i) {
        // Pads the hour to two digits: the starts run from "08:00" to "17:00". Each is later than
        // the one before, so the returned index equals the loop number.
        const QString start = QString("%1:00").arg(8 + i, 2, 10, QLatin1Char('0'));
        QCOMPARE(store->bookMeeting("m", "2024-05-10", start, start, "", "", devices), i);
    }
    QCOMPARE(store->getControlTimerCount(), 20);
    QCOMPARE(store->bookMeeting("eleventh", "2024-05-09", "07:00", "08:00", "", "", devices), -1);
    QCOMPARE(store->getMeetingCount(), 10);
    QCOMPARE(store->getControlTimerCount(), 20);
    QCOMPARE(store->GetMeetingTheme(0), QString("m"));

    // Once the first has gone, a booking fits again.
    store->deleteMeeting(0);
    QCOMPARE(store->bookMeeting("again", "2024-05-09", "07:00", "08:00", "", "", devices), 0);
    // Deleting the meeting left its two timers in the list, so the 20 are still there and the new
    // start timer gets index 20. The indexes kept by the other nine meetings stay right because of
    // that.
    QCOMPARE(store->GetMeetingTimerIndex(0), 20);
}

// The code is a secret that opens the meeting's entry, so the log may show the other fields but
// not this one. The whole log is compared: an additional line from bookMeeting() fails the test
// even if it doesn't hold the code.
void TimerStoreTest::bookingLogsWithoutTheMeetingCode()
{
    TempWorkDir dir;
    auto store = emptyStore(dir);
    store->AddTimer(0, 0, 0, "clock", "", "07:00", "1", true);
    LogCapture log;
    QCOMPARE(store->bookMeeting("Sync", "2024-05-10", "09:00", "09:45", "Li", "918273", {}), 0);
    QCOMPARE(log.lines(),
             QStringList({"m_theme = Sync, m_date = 2024-05-10, m_startTime = 09:00, "
                          "m_endTime = 09:45, m_linkMan = Li",
                          "id = 0, timerIndex = 1"}));
    // Follows from the comparison above, but states the rule by itself, so it still holds when
    // someone rewords the expected lines.
    QVERIFY(!log.containsText("918273"));
}

KELVARA_TEST_MAIN(TimerStoreTest)
#include "tst_timerstore.moc"
