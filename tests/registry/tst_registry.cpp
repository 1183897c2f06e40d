// The registry, the device facade, the light and the scenes, with the send
// queue read directly (no bus threads run in this process): configuration
// rows in, exact frames and states out.

#include "busrig.h"
#include "devices/device.h"
#include "devices/devicesmanager.h"
#include "devices/scene.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

devicesManager *registry()
{
    return devicesManager::GetInstance();
}

void addLight(uchar id, const QString &itemid, const QString &privdata, const QString &gid = {})
{
    registry()->InitDevicesData(QStringLiteral("light %1").arg(id), id, QStringLiteral("hall"), 1,
                                itemid, gid, 8, privdata);
}

// The recheck as the timer would run it.
void recheck(QObject *object)
{
    QVERIFY(QMetaObject::invokeMethod(object, "onCheckTimeout", Qt::DirectConnection));
}

QList<RelayCommand> queuedCommands()
{
    return entryCommands(takeQueuedEntries());
}

} // namespace

class RegistryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void relayRowGivesBoardAndBit_data();
    void relayRowGivesBoardAndBit();
    void rowsOfOneDeviceIdMergeIntoTheFirst();
    void laterRowOfTheSameKindReplacesTheEarlier();
    void unknownTypeIsLoggedAndNotRegistered();
    void facadeAnswersForOperationsOfOtherKinds();
    void createStepsRunOnce();

    void lightCommandQueuesFrameAndShowsStateAtOnce();
    void lightRecheckFollowsTheRelayTable_data();
    void lightRecheckFollowsTheRelayTable();
    void foreignCommandDisarmsTheRecheck();
    void statusFrameFromTheLightsBoardOnlyIsTakenUp();
    void lightWithoutRelayNeverSwitchesNorReadsOn();
    void deviceCommandMakesItTheCurrentItem();

    void sceneRunsItsSeasonsStepsWithTheirPauses();
    void sceneFallsBackToSeasonOne();
    void broadcastStepEndsTheScene();
    void sceneStatusFromItsDevices_data();
    void sceneStatusFromItsDevices();
    void sceneRecheckWhenAnotherItemBecameCurrent();
    void groupExclusionOnlyForScenesSwitchedOn();
    void emptyGroupIdIsNoGroup();
    void unknownItemIsLogged();
    void autoTemperatureAndAirConditionerLookups();

private:
    std::unique_ptr<LogCapture> mLog;
};

void RegistryTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    setPannelDeviceID(0x01);

    // Relay rows: value 0 is the board, value 1 the relay number from 1.
    addLight(10, "0x0110", "relay:0x03;index:0x02");
    addLight(11, "0x0111", "relay:0x03;index:0x00");
    addLight(12, "0x0112", "relay:0x03");
    addLight(13, "0x0113", "relay:0x00;index:0x02");
    addLight(14, "0x0114", "k:0x05:more;i:0x01");
    addLight(15, "0x0115", "relay:0x03;index:0x09");
    addLight(16, "0x0116", "relay:0x03;index:0x0A");
    addLight(17, "0x0117", "relay:0x21;index:0x08");
    addLight(18, "0x0118", "");

    // The light of most tests: board 5, relay 3.
    addLight(1, "0x0101", "relay:0x05;index:0x03");
    addLight(2, "0x0102", "relay:0x05;index:0x01", "g1");
    addLight(3, "0x0103", "relay:0x06;index:0x08", "g1");

    // Device 4: two rows with one id; the second row's name is ignored.
    registry()->InitDevicesData("first", 4, "hall", 1, "0x0104", "", 8, "relay:0x07;index:0x01");
    registry()->InitDevicesData("second", 4, "room", 1, "0x0199", "", 8, "relay:0x08;index:0x02");

    registry()->InitDevicesData("mystery", 7, "hall", 7, "0x0107", "", 8, "relay:0x05;index:0x01");
    registry()->CreateAllDevices();

    // Scene 0x0201: season 2 and season 1 lists.
    registry()->InitSceneData("evening", "0x0201", "gs", 2, "0", 1, "on", 300);
    registry()->InitSceneData("evening", "0x0201", "gs", 2, "1", 2, "off", 0);
    registry()->InitSceneData("evening", "0x0201", "gs", 1, "0", 2, "on", 50);
    // Scene 0x0202: light 1 on, broadcast all-off with its own pause, light 2 on.
    registry()->InitSceneData("leave", "0x0202", "gs", 1, "0", 1, "on", 0);
    registry()->InitSceneData("leave", "0x0202", "gs", 1, "1", 0xFF, "", 120);
    registry()->InitSceneData("leave", "0x0202", "gs", 1, "2", 2, "on", 0);
    // Scene 0x0203: steps on lights 1, 2 and 3, one without a device (id 99).
    registry()->InitSceneData("check", "0x0203", "", 1, "0", 1, "on", 0);
    registry()->InitSceneData("check", "0x0203", "", 1, "1", 99, "on", 0);
    registry()->InitSceneData("check", "0x0203", "", 1, "2", 2, "off", 0);
    registry()->InitSceneData("check", "0x0203", "", 1, "3", 10, "on", 0);
    // Scene 0x0204: no group, and no list at all for its only season 5.
    registry()->InitSceneData("empty", "0x0204", "", 5, "0", 1, "on", 0);
    registry()->CreateAllScene();

    // Exclusive group gs: both scenes and light 1; group g1 of type 1 holds
    // two lights; the group with the empty id holds scenes 0x0203 and 0x0204.
    registry()->InitGroupData("gs", "scenes", 1, "0x0201", 0, 0);
    registry()->InitGroupData("gs", "scenes", 1, "0x0202", 0, 0);
    registry()->InitGroupData("gs", "scenes", 1, "0x0101", 0, 0);
    registry()->InitGroupData("g1", "lights", 1, "0x0102", 0, 0);
    registry()->InitGroupData("g1", "lights", 1, "0x0103", 0, 0);
    registry()->InitGroupData("", "nothing", 1, "0x0203", 0, 0);
    registry()->InitGroupData("", "nothing", 1, "0x0204", 0, 0);
}

void RegistryTest::init()
{
    takeQueuedEntries();
    mLog->clear();
    setSenceSeason(1);
    clearRelayTable();
}

void RegistryTest::relayRowGivesBoardAndBit_data()
{
    QTest::addColumn<QString>("itemid");
    QTest::addColumn<int>("board");
    QTest::addColumn<int>("bit");
    QTest::newRow("board 3, relay 2") << "0x0110" << 0x03 << 0x02;
    QTest::newRow("relay 0: no relay") << "0x0111" << 0x03 << 0x00;
    QTest::newRow("relay missing") << "0x0112" << 0x03 << 0x00;
    QTest::newRow("board 0: no relay") << "0x0113" << 0x00 << 0x00;
    QTest::newRow("value ends at the second colon") << "0x0114" << 0x05 << 0x01;
    QTest::newRow("relay 9") << "0x0115" << 0x03 << 0x00;
    QTest::newRow("relay 10") << "0x0116" << 0x03 << 0x00;
    QTest::newRow("relay 8") << "0x0117" << 0x21 << 0x80;
    QTest::newRow("no private data") << "0x0118" << 0x00 << 0x00;
}

void RegistryTest::relayRowGivesBoardAndBit()
{
    QFETCH(QString, itemid);
    QFETCH(int, board);
    QFETCH(int, bit);
    registry()->SetItemState(itemid, 1);
    registry()->SetItemState(itemid, 0);
    const QList<RelayCommand> sent = queuedCommands();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0), relayCommand(0x01, uchar(board), uchar(bit), uchar(bit)));
    QCOMPARE(sent.at(1), relayCommand(0x01, uchar(board), uchar(bit), 0x00));
}

void RegistryTest::rowsOfOneDeviceIdMergeIntoTheFirst()
{
    device *dev = registry()->GetDeviceById(4);
    QVERIFY(dev);
    QCOMPARE(dev->GetName(), QStringLiteral("first"));
    QCOMPARE(dev->GetLocation(), QStringLiteral("hall"));
    // Both item ids lead to the device; the light owns the later one.
    QCOMPARE(registry()->GetItemState("0x0199"), 0);
    QCOMPARE(registry()->GetItemState("0x0104"), 2);
}

void RegistryTest::laterRowOfTheSameKindReplacesTheEarlier()
{
    // The light keeps one item: the second row's id and relay.
    registry()->SetItemState("0x0199", 1);
    registry()->SetItemState("0x0104", 1);
    const QList<RelayCommand> sent = queuedCommands();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first(), relayCommand(0x01, 0x08, 0x02, 0x02));
    QCOMPARE(registry()->GetItemState("0x0104"), 2);
}

void RegistryTest::unknownTypeIsLoggedAndNotRegistered()
{
    QVERIFY(mLog->count("create default ") == 0); // logged at creation, before init()
    QVERIFY(registry()->GetDeviceById(7) == nullptr);
    QCOMPARE(registry()->GetItemState("0x0107"), -1);
    registry()->SetItemState("0x0107", 1);
    QVERIFY(mLog->contains("SetItemState type err. \"0x0107\""));
    QVERIFY(queuedCommands().isEmpty());

    device unknown(7);
    QVERIFY(mLog->contains("create default "));
    QCOMPARE(unknown.SetDeviceAttr("x", 7, "y"), -1);
    QCOMPARE(unknown.GetName(), QStringLiteral("x"));
    QCOMPARE(unknown.GetItemStatus("0x0107"), -1);
    QCOMPARE(unknown.DevSceneStatus("on"), 2);
    QCOMPARE(unknown.GetItemGroupID("0x0107"), QString());
    QCOMPARE(unknown.GetModbusVal("0x0107"), 0.0f);
    QCOMPARE(unknown.DevSceneCtrl("on", 0), -1);
}

void RegistryTest::facadeAnswersForOperationsOfOtherKinds()
{
    device *light = registry()->GetDeviceById(1);
    QVERIFY(light);
    QCOMPARE(light->GetModbusVal("0x0101"), 0.0f);
    QCOMPARE(light->SetModbusRead(1, 20, false), -1);
    QCOMPARE(light->onCheckModbusStatusChanged(1, 2, 0, 0x13, 1, 0, 2, 0, 1), -1);
    QCOMPARE(light->GetArcAutoCtrl(), 0);
    QCOMPARE(light->SetArcAutoCtrl(11, 1), 0);
    // An action the light doesn't know: refused inside, 0 from the facade.
    QCOMPARE(light->DevSceneCtrl("blink", 0), 0);
    QVERIFY(queuedCommands().isEmpty());
    QVERIFY(mLog->contains("DevSceneCtrl 1 + \"blink\""));
}

void RegistryTest::createStepsRunOnce()
{
    device *before = registry()->GetDeviceById(1);
    scene *sceneBefore = registry()->GetSceneByItem("0x0201");
    registry()->CreateAllDevices();
    registry()->CreateAllScene();
    QCOMPARE(mLog->count("create light "), 0);
    QVERIFY(mLog->contains("CreateAllDevices: devices already created"));
    QVERIFY(mLog->contains("CreateAllScene: scenes already created"));
    QCOMPARE(registry()->GetDeviceById(1), before);
    QCOMPARE(registry()->GetSceneByItem("0x0201"), sceneBefore);
}

void RegistryTest::lightCommandQueuesFrameAndShowsStateAtOnce()
{
    registry()->SetItemState("0x0101", 1);
    QCOMPARE(registry()->GetItemState("0x0101"), 1);
    registry()->SetItemState("0x0101", 0);
    QCOMPARE(registry()->GetItemState("0x0101"), 0);

    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).type, 1);
    QCOMPARE(entryDelays(entries), (QList<int>{0, 0}));
    QVERIFY(entries.at(1).queue != entries.at(0).queue);
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(0))), relayCommand(0x01, 0x05, 0x04, 0x04));
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(1))), relayCommand(0x01, 0x05, 0x04, 0x00));
}

void RegistryTest::lightRecheckFollowsTheRelayTable_data()
{
    QTest::addColumn<int>("commanded");
    QTest::addColumn<int>("boardByte");
    QTest::addColumn<int>("shown");
    QTest::newRow("on, board never switched") << 1 << 0x00 << 0;
    QTest::newRow("on, board switched") << 1 << 0x04 << 1;
    QTest::newRow("off, board still on") << 0 << 0xFF << 1;
    QTest::newRow("state 2 shows 2 until the recheck") << 2 << 0x04 << 1;
}

void RegistryTest::lightRecheckFollowsTheRelayTable()
{
    QFETCH(int, commanded);
    QFETCH(int, boardByte);
    QFETCH(int, shown);
    registry()->SetItemState("0x0101", commanded);
    QCOMPARE(registry()->GetItemState("0x0101"), commanded);
    setrelaymapdata(0x05, uchar(boardByte), 0xFF);
    recheck(registry()->GetDeviceById(1)->object());
    QCOMPARE(registry()->GetItemState("0x0101"), shown);
}

void RegistryTest::foreignCommandDisarmsTheRecheck()
{
    device *light = registry()->GetDeviceById(1);
    QCOMPARE(light->SetItemStatus("0x0101", 1), 0);
    QCOMPARE(light->SetItemStatus("0x0999", 0), -1);
    QCOMPARE(queuedCommands().size(), 1);
    recheck(light->object());
    QCOMPARE(light->GetItemStatus("0x0101"), 1);
}

void RegistryTest::statusFrameFromTheLightsBoardOnlyIsTakenUp()
{
    registry()->SetItemState("0x0101", 0);
    // Board 6 reports: nothing of light 1 changes.
    setrelaymapdata(0x06, 0x04, 0x0C);
    registry()->onCheckStatusChanged(0x01, 0x06, 0x04, 0x0C, 0);
    QCOMPARE(registry()->GetItemState("0x0101"), 0);
    // Board 5 reports relay 3 on (mask 0x0C, value 0x04).
    setrelaymapdata(0x05, 0x04, 0x0C);
    registry()->onCheckStatusChanged(0x01, 0x05, 0x04, 0x0C, 0);
    QCOMPARE(registry()->GetItemState("0x0101"), 1);
    QVERIFY(mLog->contains("devLight onCheckStatusChanged.at time.. 1"));
}

void RegistryTest::lightWithoutRelayNeverSwitchesNorReadsOn()
{
    // Light 11 has board 3 but relay 0: its bit is 0, so a board full of
    // switched relays still doesn't make it read on.
    setrelaymapdata(0x03, 0xFF, 0xFF);
    registry()->SetItemState("0x0111", 1);
    recheck(registry()->GetDeviceById(11)->object());
    QCOMPARE(registry()->GetItemState("0x0111"), 0);
    registry()->onCheckStatusChanged(0x01, 0x03, 0xFF, 0xFF, 0);
    QCOMPARE(registry()->GetItemState("0x0111"), 0);
}

void RegistryTest::deviceCommandMakesItTheCurrentItem()
{
    registry()->SetItemState("0x0101", 1);
    QCOMPARE(getCurSceneItemID(), QStringLiteral("0x0101"));
    registry()->SetItemState("0x0201", 1);
    QCOMPARE(getCurSceneItemID(), QStringLiteral("0x0201"));
    // A refused item id doesn't change it.
    registry()->SetItemState("0x0999", 1);
    QCOMPARE(getCurSceneItemID(), QStringLiteral("0x0201"));
}

void RegistryTest::sceneRunsItsSeasonsStepsWithTheirPauses()
{
    setSenceSeason(2);
    registry()->GetDeviceById(1)->SetGroupItemStatus("0x0101", 0);
    registry()->SetItemState("0x0201", 0); // a scene runs whatever the state
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(0))), relayCommand(0x01, 0x05, 0x04, 0x04));
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(1))), relayCommand(0x01, 0x05, 0x01, 0x00));
    QCOMPARE(entryDelays(entries), (QList<int>{300, 0}));
    QCOMPARE(registry()->GetItemState("0x0201"), 1);
    // Scene steps are not recorded: the lights keep their states.
    QCOMPARE(registry()->GetItemState("0x0101"), 0);
}

void RegistryTest::sceneFallsBackToSeasonOne()
{
    setSenceSeason(3);
    registry()->SetItemState("0x0201", 1);
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(0))), relayCommand(0x01, 0x05, 0x01, 0x01));
    QCOMPARE(entries.at(0).delay, 50);

    // A scene with neither the current season nor season 1 sends nothing,
    // shows 1, and its check says it can't tell.
    registry()->SetItemState("0x0204", 1);
    QVERIFY(takeQueuedEntries().isEmpty());
    QCOMPARE(registry()->GetItemState("0x0204"), 1);
    recheck(registry()->GetSceneByItem("0x0204"));
    QCOMPARE(registry()->GetItemState("0x0204"), 2);
}

void RegistryTest::broadcastStepEndsTheScene()
{
    registry()->SetItemState("0x0202", 1);
    const QList<tsenddata> entries = takeQueuedEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(decodeRelayCommand(entryBytes(entries.at(0))), relayCommand(0x01, 0x05, 0x04, 0x04));
    QCOMPARE(entryBytes(entries.at(1)).toHex(),
             BusPeer::frame(0x01, 0xFF, 0x01, QByteArray::fromHex("ff0000")).toHex());
    QCOMPARE(entries.at(1).delay, 120);
    QCOMPARE(registry()->GetItemState("0x0202"), 1);
    QCOMPARE(getCurSceneItemID(), QStringLiteral("0x0202"));

    // Not checking: a status frame from elsewhere re-evaluates it at once,
    // and the broadcast step makes it 0.
    registry()->onCheckStatusChanged(0x09, 0x05, 0x00, 0xFF, 0);
    QCOMPARE(registry()->GetItemState("0x0202"), 0);
}

void RegistryTest::sceneStatusFromItsDevices_data()
{
    QTest::addColumn<int>("light1");
    QTest::addColumn<int>("light2");
    QTest::addColumn<int>("light10");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("devicesAsked");
    // Steps: light 1 "on", device 99 (none), light 2 "off", light 10 "on".
    QTest::newRow("all in place") << 1 << 0 << 1 << 1 << 3;
    QTest::newRow("second out of place stops the walk") << 1 << 1 << 1 << 0 << 2;
    QTest::newRow("first out of place") << 0 << 0 << 1 << 0 << 1;
}

void RegistryTest::sceneStatusFromItsDevices()
{
    QFETCH(int, light1);
    QFETCH(int, light2);
    QFETCH(int, light10);
    QFETCH(int, status);
    QFETCH(int, devicesAsked);
    registry()->SetItemState("0x0203", 1);
    takeQueuedEntries();
    registry()->GetDeviceById(1)->SetGroupItemStatus("0x0101", light1);
    registry()->GetDeviceById(2)->SetGroupItemStatus("0x0102", light2);
    registry()->GetDeviceById(10)->SetGroupItemStatus("0x0110", light10);
    mLog->clear();
    recheck(registry()->GetSceneByItem("0x0203"));
    QCOMPARE(registry()->GetItemState("0x0203"), status);
    QVERIFY(mLog->contains(QStringLiteral("Scene status: \"0x0203\" - %1").arg(status)));
    // One "devid" line per step walked, the step without a device included.
    const int stepsWalked = devicesAsked + (devicesAsked >= 2 ? 1 : 0);
    QCOMPARE(mLog->lines().filter(QRegularExpression("^devid ")).size(), stepsWalked);
}

void RegistryTest::sceneRecheckWhenAnotherItemBecameCurrent()
{
    registry()->SetItemState("0x0203", 1);
    registry()->SetItemState("0x0101", 0); // another item becomes current
    takeQueuedEntries();
    scene *sc = registry()->GetSceneByItem("0x0203");
    recheck(sc);
    QCOMPARE(registry()->GetItemState("0x0203"), 1);

    // The scene left its checking state: a status frame addressed elsewhere
    // re-evaluates it (light 1 is off, so it is out of place).
    registry()->onCheckStatusChanged(0x09, 0x05, 0x00, 0x04, 0);
    QCOMPARE(registry()->GetItemState("0x0203"), 0);
}

void RegistryTest::groupExclusionOnlyForScenesSwitchedOn()
{
    registry()->GetSceneByItem("0x0202")->SetGroupItemStatus("0x0202", 1);
    registry()->GetDeviceById(1)->SetGroupItemStatus("0x0101", 1);

    // Switching scene 0x0201 off leaves the group alone.
    registry()->SetItemState("0x0201", 0);
    QCOMPARE(registry()->GetItemState("0x0202"), 1);

    registry()->SetItemState("0x0201", 1);
    QCOMPARE(registry()->GetItemState("0x0202"), 0);
    // The light in the same group is no scene: untouched.
    QCOMPARE(registry()->GetItemState("0x0101"), 1);

    // Lights in an exclusive group don't exclude each other.
    takeQueuedEntries();
    registry()->GetDeviceById(3)->SetGroupItemStatus("0x0103", 1);
    registry()->SetItemState("0x0102", 1);
    QCOMPARE(registry()->GetItemState("0x0103"), 1);
    // Only the commanded light's own frame is sent.
    QCOMPARE(queuedCommands().size(), 1);
}

void RegistryTest::emptyGroupIdIsNoGroup()
{
    registry()->GetSceneByItem("0x0204")->SetGroupItemStatus("0x0204", 1);
    registry()->SetItemState("0x0203", 1);
    QCOMPARE(registry()->GetItemState("0x0204"), 1);
}

void RegistryTest::unknownItemIsLogged()
{
    QCOMPARE(registry()->GetItemState("0x0999"), -1);
    QCOMPARE(registry()->GetItemState(""), -1);
    registry()->SetItemState("", 1);
    QVERIFY(mLog->contains("SetItemState type err. \"\""));
    // An id as long as a peer cares to send is logged as its head and length.
    const QString longId(200000, QLatin1Char('x'));
    registry()->SetItemState(longId, 1);
    QVERIFY(mLog->contains("SetItemState type err. \"" + longId.left(200) + "... (200000 chars)\""));
}

void RegistryTest::autoTemperatureAndAirConditionerLookups()
{
    QCOMPARE(registry()->GetAutoTempture(0x05), 24);
    QCOMPARE(registry()->SetAutoTempture("0x05", 20), 0);
    QCOMPARE(registry()->GetAutoTempture(0x05), 20);
    QCOMPARE(registry()->SetArcAutoCtrl(0x42, 11, 1), -1);
    QCOMPARE(registry()->GetArcAutoCtrl(0x42), 0);
    QCOMPARE(mLog->lines().filter("SetArcAutoCtrl type err.").size(), 2);
}

KELVARA_TEST_MAIN(RegistryTest)
#include "tst_registry.moc"
