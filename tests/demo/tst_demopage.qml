// The demo's main page on its own: tiles show what the device layer says
// and switch it (the air conditioner's tile whether the unit runs), the
// meeting tile keeps the meetings' code to itself, the page follows the
// Wi-Fi state, its clock button shows the clock and the calendar with a way
// back, and closing a page that it opened saves the settings. Beside it,
// the demo's device choices: each addresses an item of the demo's devices
// in a state that does what its label says.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0

// The page goes on this item: a TestCase itself is never shown.
Item {
    id: screen
    width: 720
    height: 720

    TestCase {
        id: testCase
        name: "DemoPage"
        when: windowShown

        ItemState { id: core }

        property var page: null

        function demoModel(name) {
            var model = Qt.createComponent("qrc:/" + name + ".qml").createObject(testCase)
            verify(model !== null, name)
            return model
        }

        // The item kind of an item of the demo's devices, or -1.
        function kindOf(devices, itemid) {
            for (var i = 0; i < devices.count; ++i) {
                var items = devices.get(i).attributes
                for (var j = 0; j < items.count; ++j) {
                    if (items.get(j).itemid === itemid)
                        return items.get(j).attr
                }
            }
            return -1
        }

        function initTestCase() {
            // The hall light and the air conditioner of the demo home, as
            // main.qml would build them.
            var devices = demoModel("AllDevicesListModel")
            for (var i = 0; i < devices.count; ++i) {
                var device = devices.get(i)
                if (device.title !== "Hall light" && device.title !== "Air conditioner")
                    continue
                for (var j = 0; j < device.attributes.count; ++j) {
                    var item = device.attributes.get(j)
                    core.InitDeviceClass(device.title, device.deviceid, device.location,
                                         device.devicetype, item.itemid, item.gid, item.attr,
                                         item.privdata)
                }
            }
            core.CreateDevicesClass()
            page = Qt.createComponent("qrc:/Spagemain.qml").createObject(screen)
            verify(page !== null)
        }

        function cleanupTestCase() {
            page.destroy()
        }

        function test_tilesFollowAndSwitchTheirItems() {
            var hall = findChild(page, "tile_0x0101")
            var bedroom = findChild(page, "tile_0x0103")
            verify(hall !== null && bedroom !== null)
            // An item that the device layer does not know reads as no state.
            tryCompare(bedroom, "itemState", 2, 5000)
            tryCompare(hall, "itemState", 0, 5000)
            compare(hall.on, false)

            mouseClick(hall)
            compare(core.GetItemState("0x0101"), 1)
            tryCompare(hall, "on", true, 5000)
            verify(Qt.colorEqual(hall.color, "#33FFCC"))
            // No board answers here: 2000 ms after the command the light reads
            // its relay, still off, and the tile follows.
            tryCompare(hall, "on", false, 10000)
            compare(core.GetItemState("0x0101"), 0)
        }

        // The power item reads 0 ("not switched off") from the start, while
        // no fan gear, valve or automatic mode runs.
        function test_airConTileShowsWhetherTheUnitRuns() {
            var tile = findChild(page, "tile_0x0127")
            var label = findChild(tile, "stateText")
            compare(core.GetItemState("0x0127"), 0)
            page.pollTick++
            compare(tile.on, false)
            compare(label.text, "OFF")

            core.SetItemState("0x0125", 1)
            page.pollTick++
            compare(tile.on, true)
            compare(label.text, "ON")

            // A tap on the running unit switches it off ...
            mouseClick(tile)
            compare(core.GetItemState("0x0127"), 1)
            page.pollTick++
            compare(tile.on, false)
            // ... and the next one on again, running.
            mouseClick(tile)
            compare(core.GetItemState("0x0127"), 0)
            page.pollTick++
            compare(tile.on, true)
        }

        function test_meetingTileKeepsTheCodeToItself() {
            var tile = findChild(page, "meetingTile")
            var title = findChild(tile, "meetingTitle")
            verify(title !== null)
            verify(title.text.length > 0)
            verify(!title.truncated, title.text)
            var shown = []
            var collect = function (item) {
                if (typeof item.text === "string")
                    shown.push(item.text)
                for (var i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(tile)
            verify(shown.length >= 2)
            for (var k = 0; k < shown.length; ++k)
                verify(shown[k].indexOf(page.demoMeetingCode) < 0, shown[k])
        }

        // Timers set these states through the item's device as a tap does.
        function test_deviceChoicesDoWhatTheySay_data() {
            return [
                { tag: "hall off", title: "Hall", label: "Off", kind: 8, status: 0 },
                { tag: "hall on", title: "Hall", label: "On", kind: 8, status: 1 },
                { tag: "dining off", title: "Dining", label: "Off", kind: 8, status: 0 },
                { tag: "dining on", title: "Dining", label: "On", kind: 8, status: 1 },
                { tag: "bedroom off", title: "Bedroom", label: "Off", kind: 8, status: 0 },
                { tag: "bedroom on", title: "Bedroom", label: "On", kind: 8, status: 1 },
                { tag: "curtain open", title: "Curtain", label: "Open", kind: 21, status: 1 },
                { tag: "curtain close", title: "Curtain", label: "Close", kind: 22, status: 1 },
                // The power item: 1 switches the unit off, 0 on.
                { tag: "air con off", title: "Air con", label: "Off", kind: 17, status: 1 },
                { tag: "air con on", title: "Air con", label: "On", kind: 17, status: 0 }
            ]
        }

        function test_deviceChoicesDoWhatTheySay(data) {
            var choices = demoModel("DevicesListModel")
            var devices = demoModel("AllDevicesListModel")
            var found = null
            for (var i = 0; i < choices.count; ++i) {
                var row = choices.get(i)
                if (row.title !== data.title)
                    continue
                verify(row.currentState >= 0 && row.currentState < row.attributes.count)
                for (var j = 0; j < row.attributes.count; ++j) {
                    if (row.attributes.get(j).modelData === data.label)
                        found = row.attributes.get(j)
                }
            }
            verify(found !== null, data.title + " " + data.label)
            compare(found.attr, data.kind)
            compare(kindOf(devices, found.itemid), data.kind)
            compare(found.status, data.status)
        }

        // The core keeps one state per item of a device choice, and meetings
        // switch on the lights whose kept state is on.
        function test_meetingsSwitchTheLights() {
            var choices = demoModel("DevicesListModel")
            for (var i = 0; i < choices.count; ++i) {
                var row = choices.get(i)
                for (var j = 0; j < row.attributes.count; ++j) {
                    var state = row.attributes.get(j)
                    core.InitDevicesList(row.title, row.chooseState, row.currentState,
                                         state.modelData, state.itemid, state.status, state.attr)
                }
            }
            var before = core.GetMeetingCount()
            var day = Qt.formatDate(new Date(Date.now() + 30 * 86400 * 1000), "yyyy-MM-dd")
            core.doAddMeetingCustomSlot("Review", day, "10:00", "11:00", "Reception", "1470")
            compare(core.GetMeetingCount(), before + 1)
            var start = -1
            for (var k = 0; k < core.GetMeetingCount(); ++k) {
                if (core.GetMeetingTheme(k) === "Review")
                    start = core.GetMeetingTimerIndex(k)
            }
            compare(core.GetTimerName(start), "start_meeting")
            compare(core.GetDevicesListCount(start), 3)
            compare(core.GetDevicesListCount(start + 1), 3)
        }

        function test_followsTheWiFiState() {
            var pageState = findChild(page, "mainItemState")
            verify(pageState !== null)
            pageState.wiFiStatusSignal("COMPLETED")
            compare(page.wifiState, "COMPLETED")
            pageState.wiFiStatusSignal("DISCONNECTED")
            compare(page.wifiState, "DISCONNECTED")
        }

        function test_clockButtonShowsClockAndCalendarWithAWayBack() {
            var host = findChild(page, "clockHost")
            verify(host !== null)
            verify(!host.visible)
            mouseClick(findChild(page, "clockButton"))
            var view = findChild(host, "ScreenSaverPageView")
            verify(view !== null)
            verify(host.visible)
            verify(findChild(view, "ClockPage") !== null)
            verify(findChild(view, "CalendarView") !== null)
            // The way back lies above both pages.
            var back = findChild(host, "clockBackButton")
            verify(back.visible)
            mouseClick(back)
            tryVerify(function () { return findChild(host, "ScreenSaverPageView") === null }, 3000)
            verify(!host.visible)
        }

        Component {
            id: openedPage
            Item { width: 720; height: 720 }
        }

        function test_closingAnOpenedPageSavesTheSettings() {
            var host = findChild(page, "pageHost")
            verify(host !== null)
            verify(KelvaraRig.readWorkFile("config.xml").indexOf("<langid>1</langid>") >= 0)
            var opened = openedPage.createObject(host)
            core.cfg_SetLangID(0)
            wait(50)
            verify(KelvaraRig.readWorkFile("config.xml").indexOf("<langid>1</langid>") >= 0)
            opened.destroy()
            tryVerify(function () {
                return KelvaraRig.readWorkFile("config.xml").indexOf("<langid>0</langid>") >= 0
            }, 5000)
        }
    }
}
