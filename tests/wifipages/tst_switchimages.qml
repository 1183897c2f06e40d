// The panel's two on/off switches, the Wi-Fi page's and a timer row's,
// follow one rule: "private_on.png" while the switch is off,
// "private_off.png" (its pressed image) while it is on. The bundles'
// artwork is drawn for that rule. Each case opens the page with the switch
// in a state, or taps it into that state, and reads the image shown.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support

Item {
    id: root
    width: 720
    height: 720

    Item {
        id: opener
        anchors.fill: parent
        function doCallBackWord(a, b, c) {
        }
    }

    ItemState {
        id: store
    }

    TestCase {
        name: "SwitchImages"
        when: windowShown

        property var page: null

        function initTestCase() {
            KelvaraRig.installFakeProgram("wpa_cli")
        }

        function cleanup() {
            if (page !== null)
                page.destroy()
            page = null
            tryVerify(function () { return opener.children.length === 0 }, 3000)
            KelvaraRig.removeTimers()
        }

        // Opens the page with its switch in the state given; answers the switch.
        function openWith(pageName, on) {
            if (pageName === "wifi") {
                store.SetWiFiOnoffStates(on)
                Support.goDoWithParamAndCallbackFun("qrc:/WiFiConnectPage.qml", opener,
                                                   opener.doCallBackWord, "wifiConnect")
                page = findChild(opener, "WiFiConnectPage")
                verify(page !== null)
                return findChild(page, "wifiSwitch")
            }
            store.AddTimer(0, 0, 0, "clock", "2018-12-18", "08:00", "1:2:3:4:5", on)
            Support.goDoWithParamAndCallbackFun("qrc:/TimingPage.qml", opener,
                                               opener.doCallBackWord, "setTime")
            page = findChild(opener, "TimingPage")
            verify(page !== null)
            var list = findChild(page, "timerList")
            tryVerify(function () { return list.count === 1 && list.itemAtIndex(0) !== null }, 3000)
            return findChild(list.itemAtIndex(0), "switchButton")
        }

        function storedState(pageName) {
            return pageName === "wifi" ? store.GetWiFiOnoffStates() : store.GetTimerState(0)
        }

        function shownImage(button) {
            var source = String(button.face.source)
            return source.substring(source.lastIndexOf("/") + 1)
        }

        function test_switchStateGivesItsImage_data() {
            var rows = []
            var pages = ["wifi", "timer"]
            for (var i = 0; i < pages.length; ++i) {
                rows.push({ tag: pages[i] + " opened off", page: pages[i], start: false, tap: false,
                            on: false, image: "private_on.png" })
                rows.push({ tag: pages[i] + " opened on", page: pages[i], start: true, tap: false,
                            on: true, image: "private_off.png" })
                rows.push({ tag: pages[i] + " tapped on", page: pages[i], start: false, tap: true,
                            on: true, image: "private_off.png" })
                rows.push({ tag: pages[i] + " tapped off", page: pages[i], start: true, tap: true,
                            on: false, image: "private_on.png" })
            }
            return rows
        }

        function test_switchStateGivesItsImage(data) {
            var button = openWith(data.page, data.start)
            compare(storedState(data.page), data.start)
            if (data.tap)
                mouseClick(button)
            compare(storedState(data.page), data.on)
            compare(button.state, data.on ? "press" : "nomal")
            // The image follows its state after a short change.
            tryVerify(function () {
                var stateImage = button.state === "press" ? button.press_Image : button.nomal_Image
                return shownImage(button) === stateImage
            }, 3000)
            compare(shownImage(button), data.image)
        }
    }
}
