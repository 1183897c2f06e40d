// The network menu and the Wi-Fi page against the real ItemState and Wi-Fi
// manager, with a fake wpa_cli whose status and scan answers each test
// writes: the list as the scans change it, the connected row, the switch,
// the refresh spin and the state reports of the link.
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
        property var reports: []
        function doCallBackWord(msg) {
            reports.push(msg)
        }
    }

    ItemState {
        id: store
    }

    TestCase {
        id: testCase
        name: "WiFiPage"
        when: windowShown

        SignalSpy { id: statusSpy; signalName: "wiFiStatusSignal" }

        property var page: null

        function answerStatus(state, address, ssid) {
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 status",
                                         "wpa_state=" + state + "\nip_address=" + address
                                         + "\nssid=" + ssid + "\nid=0\nbssid=02:00:00:00:00:99\n"
                                         + "address=02:00:00:00:00:aa\n")
        }

        // rows: [ssid, signal] in the order wpa_cli lists them.
        function answerScan(rows) {
            var text = "bssid / frequency / signal level / flags / ssid\n"
            for (var i = 0; i < rows.length; ++i)
                text += "02:00:00:00:00:" + (10 + i) + "\t2437\t" + rows[i][1]
                        + "\t[WPA2-PSK-CCMP][ESS]\t" + rows[i][0] + "\n"
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 scan_results", text)
        }

        function openPage(switchOn) {
            store.SetWiFiOnoffStates(switchOn)
            Support.goDoWithParamAndCallbackFun("qrc:/WiFiConnectPage.qml", opener,
                                               opener.doCallBackWord, "wifiConnect")
            page = findChild(opener, "WiFiConnectPage")
            verify(page !== null)
            statusSpy.target = findChild(page, "wifiItemState")
            statusSpy.clear()
        }

        function scanCount() {
            var n = 0
            var calls = KelvaraRig.fakeProgramCalls("wpa_cli")
            for (var i = 0; i < calls.length; ++i) {
                if (calls[i].length === 3 && calls[i][2] === "scan")
                    ++n
            }
            return n
        }

        // The rows the list shows, top down: "ssid image".
        function shownRows() {
            var list = findChild(page, "networkList")
            var out = []
            for (var i = 0; i < list.count; ++i) {
                var row = list.itemAtIndex(i)
                if (row === null)
                    return ["row " + i + " not created"]
                out.push(findChild(row, "ssidText").text + " "
                         + imageName(findChild(row, "signalImage")))
            }
            return out
        }

        // Waits until the list shows these rows, then compares them.
        function waitForRows(expected) {
            for (var i = 0; i < 200 && JSON.stringify(shownRows()) !== JSON.stringify(expected); ++i)
                wait(50)
            compare(shownRows(), expected)
        }

        function imageName(image) {
            var source = String(image.source)
            return source.substring(source.lastIndexOf("/") + 1)
        }

        function connectedImage() {
            return imageName(findChild(findChild(page, "connectedRow"), "signalImage"))
        }

        // The placeholder image drawn at the image's top-left corner (inside
        // the margin that its label leaves plain).
        function showsImage(image, name) {
            var at = image.mapToItem(page, 4, 4)
            var expected = KelvaraRig.placeholderColor(name)
            var shot = grabImage(page)
            // Compared as text: the two colours come in different colour models.
            return String(shot.pixel(Math.round(at.x), Math.round(at.y))) === String(expected)
        }

        // A command run re-reads the state and reports it at once: this
        // delivers a state report on the test's schedule.
        function reportState() {
            store.DoDisConnectWiFi()
        }

        function initTestCase() {
            KelvaraRig.installFakeProgram("wpa_cli")
            answerStatus("DISCONNECTED", "", "")
            answerScan([])
        }

        function cleanup() {
            if (findChild(opener, "WiFiConnectPage") !== null)
                page.destroy()
            tryVerify(function () { return findChild(opener, "WiFiConnectPage") === null }, 3000)
            answerStatus("DISCONNECTED", "", "")
            answerScan([])
        }

        function test_administratorMenuOpensTheNetworkMenu() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener,
                                               opener.doCallBackWord, "123")
            var admin = findChild(opener, "AdminPage")
            verify(admin !== null)
            mouseClick(admin, 69 + 135, 571 + 50)
            var menu = findChild(admin, "NetWorkConfigPage")
            verify(menu !== null)
            compare(menu.commonParam, "networkConfig")
            compare(store.GetCommonParam(), 0)
            admin.destroy()
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
        }

        function test_networkMenuOpensTheWiFiPageOnly() {
            Support.goDoWithParamAndCallbackFun("qrc:/NetWorkConfigPage.qml", opener,
                                               opener.doCallBackWord, "networkConfig")
            var menu = findChild(opener, "NetWorkConfigPage")
            verify(menu !== null)
            mouseClick(menu, 155 + 240, 369 + 50)
            mouseClick(menu, 155 + 240, 519 + 50)
            verify(findChild(menu, "WiFiConnectPage") === null)
            mouseClick(menu, 155 + 240, 219 + 50)
            page = findChild(menu, "WiFiConnectPage")
            verify(page !== null)
            compare(page.commonParam, "wifiConnect")
            // The Wi-Fi page's return button goes back to the menu, the
            // menu's to the page that opened it.
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(menu, "WiFiConnectPage") === null }, 3000)
            mouseClick(menu, 85, 85)
            tryVerify(function () { return findChild(opener, "NetWorkConfigPage") === null }, 3000)
            compare(opener.reports, [])
        }

        function test_signalLevelPicksTheBars_data() {
            return [
                { tag: "-49 dBm", level: -49, image: "private_wifi3.png" },
                { tag: "-50 dBm", level: -50, image: "private_wifi2.png" },
                { tag: "-69 dBm", level: -69, image: "private_wifi2.png" },
                { tag: "-70 dBm", level: -70, image: "private_wifi1.png" },
                { tag: "-89 dBm", level: -89, image: "private_wifi1.png" },
                { tag: "-90 dBm", level: -90, image: "private_wifix.png" }
            ]
        }

        function test_signalLevelPicksTheBars(data) {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            answerScan([["Home", data.level], ["Alpha", data.level]])
            openPage(true)
            store.DoScanWiFi()
            waitForRows(["Alpha " + data.image])
            compare(connectedImage(), data.image)
            var list = findChild(page, "networkList")
            tryVerify(function () { return findChild(page, "listArea").visible }, 3000)
            verify(findChild(page, "connectedRow").visible)
            tryVerify(function () {
                return showsImage(findChild(list.itemAtIndex(0), "signalImage"), data.image)
                        && showsImage(findChild(findChild(page, "connectedRow"), "signalImage"),
                                      data.image)
            }, 3000)
        }

        function test_listFollowsTheScansInAStableOrder() {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            // A hidden network (no name) and the connected one get no row;
            // equal signals keep the order in which they came.
            answerScan([["Alpha", -60], ["Beta", -40], ["Home", -45], ["Gamma", -60], ["", -30]])
            openPage(true)
            store.DoScanWiFi()
            waitForRows(["Beta private_wifi3.png", "Alpha private_wifi2.png",
                                               "Gamma private_wifi2.png"])
            compare(connectedImage(), "private_wifi3.png")
            compare(findChild(findChild(page, "connectedRow"), "ssidText").text, "Home")

            // Beta is gone; Gamma now comes before Alpha in the scan, yet the
            // two keep their places; the connected network grew weaker.
            answerScan([["Gamma", -60], ["Alpha", -60], ["Delta", -30], ["Home", -75], ["", -20]])
            store.DoScanWiFi()
            waitForRows(["Delta private_wifi3.png", "Alpha private_wifi2.png",
                                               "Gamma private_wifi2.png"])
            compare(connectedImage(), "private_wifi1.png")

            // A stronger signal moves a row up past weaker ones.
            answerScan([["Gamma", -35], ["Alpha", -60], ["Delta", -30], ["Home", -75]])
            store.DoScanWiFi()
            waitForRows(["Delta private_wifi3.png", "Gamma private_wifi3.png",
                                               "Alpha private_wifi2.png"])
        }

        function test_networkLeftByThePanelReturnsToTheList() {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            answerScan([["Home", -45], ["Alpha", -60]])
            openPage(true)
            store.DoScanWiFi()
            waitForRows(["Alpha private_wifi2.png"])
            answerStatus("DISCONNECTED", "", "")
            reportState()
            compare(page.isWiFiConnect, false)
            waitForRows(["Home private_wifi3.png", "Alpha private_wifi2.png"])
            verify(!findChild(page, "connectedRow").visible)
        }

        function test_stateReportSetsTheConnectedRow_data() {
            return [
                { tag: "joined another network", state: "COMPLETED", address: "192.168.1.20",
                  ssid: "Office", connected: true, name: "Office" },
                { tag: "joined on a 10.x network", state: "COMPLETED", address: "10.0.0.5",
                  ssid: "Office", connected: true, name: "Office" },
                { tag: "scanning", state: "SCANNING", address: "", ssid: "",
                  connected: false, name: "" },
                { tag: "associating", state: "ASSOCIATING", address: "", ssid: "Office",
                  connected: false, name: "" },
                { tag: "inactive", state: "INACTIVE", address: "", ssid: "",
                  connected: false, name: "" },
                { tag: "handshake", state: "4WAY_HANDSHAKE", address: "", ssid: "Office",
                  connected: false, name: "" },
                { tag: "disconnected", state: "DISCONNECTED", address: "", ssid: "",
                  connected: false, name: "" },
                // Any other state changes nothing.
                { tag: "authenticating", state: "AUTHENTICATING", address: "", ssid: "Office",
                  connected: true, name: "Home" },
                { tag: "completed without an address", state: "COMPLETED", address: "",
                  ssid: "Home", connected: true, name: "Home" },
                { tag: "state in lower case", state: "disconnected", address: "", ssid: "",
                  connected: true, name: "Home" }
            ]
        }

        function test_stateReportSetsTheConnectedRow(data) {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            KelvaraRig.clearFakeProgramCalls()
            // Switched off: nothing but the state report scans.
            openPage(false)
            compare(page.isWiFiConnect, true)
            compare(page.connectWiFiName, "Home")
            compare(scanCount(), 0, "no scan while switched off")
            KelvaraRig.clearFakeProgramCalls()
            answerStatus(data.state, data.address, data.ssid)
            reportState()
            verify(statusSpy.count > 0)
            compare(statusSpy.signalArguments[statusSpy.count - 1][0], data.state)
            compare(page.isWiFiConnect, data.connected)
            compare(page.connectWiFiName, data.name)
            compare(findChild(findChild(page, "connectedRow"), "ssidText").text, data.name)
            verify(scanCount() > 0, "every state report scans")
            // The switch is off: the row stays hidden whatever the state.
            verify(!findChild(page, "connectedRow").visible)
            verify(!findChild(page, "listArea").visible)
        }

        function test_statePollReachesThePage() {
            answerStatus("DISCONNECTED", "", "")
            openPage(true)
            verify(!findChild(page, "connectedRow").visible)
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            // The Wi-Fi manager reports the state every five seconds.
            tryVerify(function () { return findChild(page, "connectedRow").visible }, 20000)
            verify(statusSpy.count > 0)
            compare(findChild(findChild(page, "connectedRow"), "ssidText").text, "Home")
        }

        function test_switchStoresItsFlagAndShowsTheListLater() {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            openPage(false)
            var onoff = findChild(page, "wifiSwitch")
            var list = findChild(page, "listArea")
            var row = findChild(page, "connectedRow")
            var line = findChild(page, "connectedLine")
            compare(onoff.state, "nomal")
            verify(!list.visible && !row.visible && !line.visible)
            var order = []
            var noteList = function () { if (list.visible) order.push("list") }
            var noteRow = function () { if (row.visible) order.push("row") }
            list.visibleChanged.connect(noteList)
            row.visibleChanged.connect(noteRow)

            mouseClick(page, 515 + 72, 173 + 37)
            compare(store.GetWiFiOnoffStates(), true)
            compare(onoff.state, "press")
            // Neither shows at once: the list after 600 ms, the row after 1500 ms.
            verify(!list.visible && !row.visible)
            tryVerify(function () { return row.visible }, 5000)
            verify(list.visible && line.visible)
            compare(order, ["list", "row"])
            tryVerify(function () { return showsImage(onoff, "private_off.png") }, 3000)

            mouseClick(page, 515 + 72, 173 + 37)
            compare(store.GetWiFiOnoffStates(), false)
            compare(onoff.state, "nomal")
            verify(!list.visible && !row.visible && !line.visible)
            tryVerify(function () { return showsImage(onoff, "private_on.png") }, 3000)
            list.visibleChanged.disconnect(noteList)
            row.visibleChanged.disconnect(noteRow)
        }

        function test_switchedOffAgainQuicklyShowsNothing() {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            openPage(false)
            mouseClick(page, 515 + 72, 173 + 37)
            mouseClick(page, 515 + 72, 173 + 37)
            compare(store.GetWiFiOnoffStates(), false)
            wait(2500)
            verify(!findChild(page, "listArea").visible)
            verify(!findChild(page, "connectedRow").visible)
        }

        function test_openedSwitchedOnShowsEverythingAndScans() {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            answerScan([["Alpha", -60]])
            KelvaraRig.clearFakeProgramCalls()
            openPage(true)
            verify(scanCount() > 0)
            compare(findChild(page, "wifiSwitch").state, "press")
            verify(findChild(page, "listArea").visible)
            verify(findChild(page, "connectedRow").visible)
            verify(findChild(page, "connectedLine").visible)
            waitForRows(["Alpha private_wifi2.png"])
            // The list starts under the connected row and its line (the
            // demo's first line is 2 high).
            var list = findChild(page, "listArea")
            compare(list.y, 263 + 2 + 87)
            compare(list.y + list.height, 720 - 9)
        }

        function test_refreshScansWhileTheIconTurns() {
            openPage(true)
            var icon = findChild(page, "refreshIcon")
            // The spin of the opening ends after three seconds.
            tryVerify(function () { return !page.isDown && icon.rotation === 360 }, 10000)
            var before = scanCount()
            var turned = false
            var noteTurn = function () { turned = turned || (icon.rotation > 0 && icon.rotation < 360) }
            icon.rotationChanged.connect(noteTurn)
            mouseClick(icon, 86, 86)
            compare(page.isDown, true)
            compare(scanCount(), before + 1)
            // A scan after every turn while the three seconds last.
            tryVerify(function () { return scanCount() >= before + 3 }, 10000)
            tryVerify(function () { return !page.isDown && icon.rotation === 360 }, 10000)
            icon.rotationChanged.disconnect(noteTurn)
            verify(turned)
        }

        function test_disconnectButtonLeavesTheNetwork() {
            answerStatus("COMPLETED", "192.168.1.20", "Home")
            openPage(true)
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 *able_network *", "OK\n")
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 remove_network *", "OK\n")
            KelvaraRig.clearFakeProgramCalls()
            mouseClick(page, 589 + 43, 265 + 43)
            var calls = KelvaraRig.fakeProgramCalls("wpa_cli")
            var names = []
            for (var i = 0; i < calls.length; ++i)
                names.push(calls[i].slice(2).join(" "))
            verify(names.indexOf("disable_network 0") >= 0, names.join(", "))
            verify(names.indexOf("remove_network 0") >= 0, names.join(", "))
        }

        function test_networkNamesAreNeverMarkup() {
            var connected = "Home<br>Net"
            var other = "Cafe<b>Free</b><br>&amp;"
            answerStatus("COMPLETED", "192.168.1.20", connected)
            answerScan([[connected, -45], [other, -60]])
            openPage(true)
            store.DoScanWiFi()
            var list = findChild(page, "networkList")
            tryVerify(function () { return list.count === 1 && list.itemAtIndex(0) !== null }, 5000)
            var rowText = findChild(list.itemAtIndex(0), "ssidText")
            compare(rowText.text, other)
            compare(rowText.lineCount, 1)
            var connectedText = findChild(findChild(page, "connectedRow"), "ssidText")
            compare(connectedText.text, connected)
            compare(connectedText.lineCount, 1)
        }
    }
}
