// ItemState as QML sees it: a document imports "ItemState" 1.0, declares two
// elements as two pages would, and calls the operations from QML. Shared
// state goes through the singletons behind both elements; the temporary
// unlock and the signals belong to each element alone.

#include "busrig.h"
#include "core/changeitemstate.h"
#include "core/readwriteconfig.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

// Loads twopages.qml and calls functions of its root object, so operations pass through the QML
// engine as they would from a page. call() returns a function's result as a list to compare with
// the expected one, while signals are checked through counter properties on the root object. The
// C++ side sets up no bus peer, so the device test looks at the send queue instead. Both elements
// and the singletons behind them live through the whole run, and state carries over between tests.
class ItemStateQmlTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void operationsAreCallableFromQml_data();
    void operationsAreCallableFromQml();
    void remoteSwitchIsNotOfferedToQml();
    void pageStatesAreSharedBetweenElements();
    void temporaryUnlockBelongsToOneElement();
    void deviceLayerIsBuiltAndSwitchedFromQml();
    void timersAndWeekListFromQml();
    void settingsFromQml();
    void meetingSignalReachesOnlyTheBookingElement();
    void itemStateChangedReachesOnlyItsElement();
    void sensorReadersWithoutSensorsGiveZero();

private:
    // Untyped QML functions return a QVariant to the meta-object system, so the return argument
    // must be declared as one. A call that cannot be made yields a list with a marker text, which
    // fails the comparison visibly instead of looking like an empty result.
    QVariantList call(const char *function)
    {
        QVariant result;
        if (!QMetaObject::invokeMethod(mRoot.get(), function, Q_RETURN_ARG(QVariant, result)))
            return {QStringLiteral("call failed")};
        return result.toList();
    }

    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    // The engine is declared before the root object, so even without cleanupTestCase the object
    // would be destroyed first. QML objects must not outlive their engine.
    std::unique_ptr<QQmlEngine> mEngine;
    std::unique_ptr<QObject> mRoot;
};

void ItemStateQmlTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mDir.writeFile("config.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <properties><langid>0</langid><season>0x01</season><screensave>1</screensave>
    <deviceid>0x01</deviceid></properties>
</config>
)"));
    // The settings singleton is given its file before any QML is loaded. The returned ID is
    // dropped.
    ReadWriteConfig::GetInstance("config.xml")->getDeviceID();

    // The type has to be registered before the component is created, or the import of ItemState
    // 1.0 in the document cannot be resolved.
    ChangeItemState::registerQmlType();
    mEngine = std::make_unique<QQmlEngine>();
    QQmlComponent component(mEngine.get(), QUrl::fromLocalFile(QFINDTESTDATA("twopages.qml")));
    // create() hands ownership to the caller, so the object outlives the local component. It
    // returns null if the document fails to load, and the check below then prints the QML errors.
    mRoot.reset(component.create());
    QVERIFY2(mRoot, qPrintable(component.errorString()));
}

void ItemStateQmlTest::cleanupTestCase()
{
    // The engine's heap goes before the process's leak check.
    mRoot.reset();
    mEngine.reset();
}

void ItemStateQmlTest::operationsAreCallableFromQml_data()
{
    QTest::addColumn<QString>("name");
    // Each name becomes a row of its own, so an operation that is no longer callable is reported
    // by name. Add new operations for QML to this list.
    const char *const names[] = {
        // Items and page states, sensors, bring-up, key sound and unlock.
        "SetItemState", "GetItemState", "GetItemList", "InitItemLocalState", "GetItemLocalState",
        "GetItemLastState", "SetItemLocalState", "SetArcPowerItemState",
        "SystemSignalItemstatusChanged", "GetArcCurrTemp", "GetArcCurrHumi", "GetModbusCurrTemp",
        "GetModbusCurrHumi", "SetArcAutoTemp", "SetArcAutoState", "SetSeason", "StartModbus",
        "InitHumitureClass", "CreateHumitureClass", "InitDeviceClass", "CreateDevicesClass",
        "InitSceneClass", "CreateSceneClass", "InitGroupClass", "InitDevicesList",
        "ComManagerStart", "PlayKeySound", "SetTempCustomUnLock", "GetTempCustomUnLock",
        // Settings.
        "cfg_SaveConfigFile", "cfg_SetLangID", "cfg_GetLangID", "cfg_SetCustomLock",
        "cfg_GetCustomLock", "cfg_GetSystem", "cfg_GetDefPwd", "cfg_SetDefPwd", "cfg_SetSeason",
        "cfg_GetSeason", "cfg_SetScreenSave", "cfg_GetScreenSave", "GetCommonParam",
        "SetCommonParam",
        // Meetings.
        "GetMeetingCount", "AddMeeting", "GetMeetingTimerIndex", "SetMeetingTimerIndex",
        "GetMeetingTheme", "SetMeetingTheme", "GetMeetingDate", "SetMeetingDate",
        "GetMeetingStartTime", "SetMeetingStartTime", "GetMeetingEndTime", "SetMeetingEndTime",
        "GetMeetingLinkMan", "SetMeetingLinkMan", "GetMeetingCode", "SetMeetingCode",
        "doAddMeetingCustomSlot",
        // Timers and the week list.
        "GetTimerCount", "GetTimerTotalCount", "AddTimer", "ClearDevicesList",
        "GetDevicesListCount", "GetDeviceIndex", "GetDeviceCurState", "AddTimerDevice",
        "GetTimerId", "GetTimerName", "GetTimerTime", "SetTimerTime", "GetTimerWeek",
        "SetTimerWeek", "GetWeekDayCount", "SetWeekList", "GetWeekListStr", "IsWeekExist",
        "ChangeWeekValue", "GetTimerState", "SetTimerState", "HasTimerOpen", "GetCurTimerIndex",
        "SetCurTimerIndex", "GetTimerType", "SetTimerType"};
    for (const char *name : names)
        QTest::newRow(name) << QString(name);
}

void ItemStateQmlTest::operationsAreCallableFromQml()
{
    QFETCH(QString, name);
    QVariant kinds;
    // The argument is a list holding one name, and the answer is a list with the kind of that
    // member. A name that QML cannot see gives "undefined", as the next test shows, so a misspelt
    // name fails here too.
    QVERIFY(QMetaObject::invokeMethod(mRoot.get(), "kinds", Q_RETURN_ARG(QVariant, kinds),
                                      Q_ARG(QVariant, QStringList{name})));
    QCOMPARE(kinds.toStringList(), QStringList{"function"});
}

// The method is public in C++, where the other tests call it directly, but it must stay out of
// reach of QML documents.
void ItemStateQmlTest::remoteSwitchIsNotOfferedToQml()
{
    QVariant kinds;
    QVERIFY(QMetaObject::invokeMethod(mRoot.get(), "kinds", Q_RETURN_ARG(QVariant, kinds),
                                      Q_ARG(QVariant, QStringList{"doChangeItemShow"})));
    QCOMPARE(kinds.toStringList(), QStringList{"undefined"});
}

// A last state of 1 beside a current state of 0 shows that a change keeps the previous value. The
// two 2s are the answers for an item absent from the page.
void ItemStateQmlTest::pageStatesAreSharedBetweenElements()
{
    // Shown by the second element after the first set it, then after the
    // first changed it, its last state, another page, an unknown item.
    QCOMPARE(call("pageStates"), (QVariantList{1, 0, 1, 2, 2}));
}

void ItemStateQmlTest::temporaryUnlockBelongsToOneElement()
{
    QCOMPARE(call("unlock"), (QVariantList{true, false}));
}

void ItemStateQmlTest::deviceLayerIsBuiltAndSwitchedFromQml()
{
    // Empties the send queue of anything queued earlier, so that the single entry found below
    // comes from this call.
    takeQueuedEntries();
    QCOMPARE(call("devices"), (QVariantList{1, 1}));
    const QList<tsenddata> queued = takeQueuedEntries();
    QCOMPARE(queued.size(), 1);
    // The entry is an on command for relay 0x09, index 0x04: as with the other relay items, the
    // last value repeats the index for on.
    QCOMPARE(decodeRelayCommand(entryBytes(queued.at(0))), relayCommand(0x01, 0x09, 0x04, 0x04));
    QVERIFY(mLog->contains("SetItemState running...0x0901 1"));
}

void ItemStateQmlTest::timersAndWeekListFromQml()
{
    // The expected values stand in the order in which the QML function collects them, so a change
    // to either list needs the same change in the other.
    const QVariantList got = call("timers");
    const QVariantList expected = {0,  1,       1, "08:15", "1:3:5", 1,    2,
                                   1,  "1357", 4, true,    0,       true, "clock"};
    QCOMPARE(got, expected);
}

void ItemStateQmlTest::settingsFromQml()
{
    QCOMPARE(call("settings"), (QVariantList{1, 42, "0x02", 1}));
    // The season set from QML must also reach the device layer, not just the settings document.
    QCOMPARE(getSenceSeason(), uchar(2));
}

// Meetings are kept in shared storage, but the signal is emitted by the object that made the
// booking. Here that is the second element, so the counter of the first stays 0.
void ItemStateQmlTest::meetingSignalReachesOnlyTheBookingElement()
{
    QCOMPARE(call("meeting"), (QVariantList{1, "review", "10:00", "1234"}));
    QCOMPARE(mRoot->property("meetingsOnSecond").toInt(), 1);
    QCOMPARE(mRoot->property("meetingsOnFirst").toInt(), 0);
}

void ItemStateQmlTest::itemStateChangedReachesOnlyItsElement()
{
    // This function is called for its effect only, without a return value. The outcome is read
    // from the root object's properties, where lastChange joins item ID and state as 0x0401=1.
    QVERIFY(QMetaObject::invokeMethod(mRoot.get(), "notifyFirst"));
    QCOMPARE(mRoot->property("changedOnFirst").toInt(), 1);
    QCOMPARE(mRoot->property("changedOnSecond").toInt(), 0);
    QCOMPARE(mRoot->property("lastChange").toString(), QString("0x0401=1"));
    QVERIFY(mLog->contains("SystemSignalItemstatusChanged running... 0x0401"));
}

void ItemStateQmlTest::sensorReadersWithoutSensorsGiveZero()
{
    QCOMPARE(call("sensors"), (QVariantList{0, 0, 0, 0}));
}

KELVARA_GUI_TEST_MAIN(ItemStateQmlTest)
#include "tst_itemstateqml.moc"
