// Joining a network from the Wi-Fi page: the network chosen in the list,
// its key typed on the on-screen keyboard, and the join carried out by the
// Wi-Fi manager against a fake wpa_cli. The SSID and the key reach wpa_cli
// as single arguments; neither the key nor a typed character reaches the
// log.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support
import "KeyboardTaps.js" as Keys

Item {
    id: root
    width: 720
    height: 720

    Item {
        id: opener
        anchors.fill: parent
        function doCallBackWord(msg) {
        }
    }

    ItemState {
        id: store
    }

    TestCase {
        id: testCase
        name: "WiFiJoin"
        when: windowShown

        property var page: null

        function wpa(pattern, out) {
            KelvaraRig.fakeProgramAnswer("wpa_cli", pattern, out)
        }

        function initTestCase() {
            KelvaraRig.startLogCapture()
            KelvaraRig.installFakeProgram("wpa_cli")
            wpa("-iwlan0 status", "wpa_state=DISCONNECTED\nip_address=\n")
            wpa("-iwlan0 scan_results", "bssid / frequency / signal level / flags / ssid\n"
                + "02:00:00:00:00:01\t2412\t-55\t[WPA2-PSK-CCMP][ESS]\tAlpha\n"
                + "02:00:00:00:00:02\t2437\t-65\t[WPA2-PSK-CCMP][ESS]\tBeta\n")
            wpa("-iwlan0 list_networks", "network id / ssid / bssid / flags\n")
            wpa("-iwlan0 add_network", "3\n")
            wpa("-iwlan0 set_network *", "OK\n")
            wpa("-iwlan0 enable_network *", "OK\n")
            wpa("-iwlan0 select_network *", "OK\n")
            wpa("-iwlan0 save_config", "OK\n")
            store.SetWiFiOnoffStates(true)
        }

        function init() {
            Support.goDoWithParamAndCallbackFun("qrc:/WiFiConnectPage.qml", opener,
                                               opener.doCallBackWord, "wifiConnect")
            page = findChild(opener, "WiFiConnectPage")
            verify(page !== null)
            var list = findChild(page, "networkList")
            tryVerify(function () {
                return list.count === 2 && list.itemAtIndex(0) !== null && list.itemAtIndex(1) !== null
            }, 5000)
        }

        function cleanup() {
            if (findChild(opener, "WiFiConnectPage") !== null)
                page.destroy()
            tryVerify(function () { return findChild(opener, "WiFiConnectPage") === null }, 3000)
        }

        // The list's row of the network, tapped where it is shown.
        function chooseNetwork(ssid) {
            var list = findChild(page, "networkList")
            for (var i = 0; i < list.count; ++i) {
                var row = list.itemAtIndex(i)
                if (findChild(row, "ssidText").text === ssid) {
                    mouseClick(row, 300, 50)
                    var passwordPage = findChild(page, "InputWiFiPasswordPage")
                    verify(passwordPage !== null)
                    return passwordPage
                }
            }
            fail("no row " + ssid)
        }

        function calls() {
            var out = []
            var all = KelvaraRig.fakeProgramCalls("wpa_cli")
            for (var i = 0; i < all.length; ++i)
                out.push(JSON.stringify(all[i]))
            return out
        }

        function test_joinHandsSsidAndKeyToWpaCliAndLogsNeither() {
            KelvaraRig.clearFakeProgramCalls()
            var passwordPage = chooseNetwork("Alpha")
            compare(page.connectWiFiSsid, "Alpha")
            compare(passwordPage.commonParam, "Alpha")
            compare(findChild(passwordPage, "ssidText").text, "Alpha")

            var keyboard = findChild(passwordPage, "keyboard")
            var field = findChild(passwordPage, "passwordField")
            mouseClick(passwordPage, 440, 279 + 50)
            tryCompare(passwordPage, "state", "active", 3000)
            // A key with a quote, a backslash and a blank in it.
            Keys.type(testCase, keyboard, field,
                      ["Switch", "Q", "Switch", "z", "abc", "7", "\"", "Switch", "~", "xx", "\\",
                       " ", "abc", "k"])
            var key = "Qz7\"~xx\\ k"
            compare(field.text, key)
            mouseClick(passwordPage, 555 + 82, 86)
            tryVerify(function () { return findChild(page, "InputWiFiPasswordPage") === null }, 3000)

            var ssidCall = JSON.stringify(["wpa_cli", "-iwlan0", "set_network", "3", "ssid",
                                           "\"Alpha\""])
            var keyCall = JSON.stringify(["wpa_cli", "-iwlan0", "set_network", "3", "psk",
                                          "\"" + key + "\""])
            var selectCall = JSON.stringify(["wpa_cli", "-iwlan0", "select_network", "3"])
            tryVerify(function () { return calls().indexOf(selectCall) >= 0 }, 30000)
            verify(calls().indexOf(ssidCall) >= 0, calls().join("\n"))
            verify(calls().indexOf(keyCall) >= 0, calls().join("\n"))
            tryVerify(function () {
                return KelvaraRig.loggedLines().indexOf("save config OK") >= 0
            }, 30000)

            var lines = KelvaraRig.loggedLines()
            verify(lines.indexOf("========do connect=========") >= 0)
            // Neither the key, nor a part of it, nor a key that was typed.
            for (var i = 0; i < lines.length; ++i) {
                verify(lines[i].indexOf("Qz") < 0, lines[i])
                verify(lines[i].indexOf("~") < 0, lines[i])
                verify(lines[i].indexOf("xx\\") < 0, lines[i])
                verify(lines[i].indexOf("Switch") < 0, lines[i])
            }
        }

        function test_returnFromThePasswordPageJoinsNothing() {
            KelvaraRig.clearFakeProgramCalls()
            var passwordPage = chooseNetwork("Beta")
            mouseClick(passwordPage, 440, 279 + 50)
            tryCompare(passwordPage, "state", "active", 3000)
            Keys.type(testCase, keyboard(passwordPage), findChild(passwordPage, "passwordField"),
                      ["b", "e", "t", "a"])
            mouseClick(passwordPage, 85, 85)
            tryVerify(function () { return findChild(page, "InputWiFiPasswordPage") === null }, 3000)
            // Long enough for a join handed to the Wi-Fi thread to begin.
            wait(1000)
            var all = calls()
            for (var i = 0; i < all.length; ++i)
                verify(all[i].indexOf("add_network") < 0, all[i])
            compare(page.connectWiFiPassword, "")
        }

        function keyboard(passwordPage) {
            return findChild(passwordPage, "keyboard")
        }
    }
}
