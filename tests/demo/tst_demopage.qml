// The demo's main page on its own: tiles show what the device layer says
// and switch it, the page follows the Wi-Fi state, its clock button shows
// the clock and the calendar with a way back, and closing a page that it
// opened saves the settings.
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

        function initTestCase() {
            // The hall light of the demo home, as main.qml would build it.
            core.InitDeviceClass("Hall light", 1, "Hall", 1, "0x0101", "", 8, "relay:0x11;index:0x01")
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
