// The pages behind the code when the panel has been left: a main page of a
// bundle opens the code entry page, the administrator code opens the menu,
// and the menu's pages are opened and used by taps. Then the pages are closed
// one at a time from the top, as the main window does when the screensaver
// tells it (the screensaver deletes what each close destroyed before it asks
// again). Everything behind the code closes as its return closes it: what a
// page stored is saved when the main page sees the code page go, what a
// return drops is dropped.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support
import "KeypadTaps.js" as Taps
import "../wifipages/KeyboardTaps.js" as Keys

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    // Stands in for a bundle's main page: it opens the code entry page above
    // itself and saves the settings when a page it opened has gone.
    Item {
        id: mainPage
        objectName: "mainPage"
        anchors.fill: parent
        property var reports: []
        function doCallBackWord(msg) {
            reports.push(msg)
        }

        Item {
            id: pageHost
            anchors.fill: parent
            property int pages: 0
            property int saves: 0
            onChildrenChanged: {
                if (children.length < pages) {
                    store.cfg_SaveConfigFile()
                    saves++
                }
                pages = children.length
            }
        }
    }

    TestCase {
        id: testCase
        name: "IdlePages"
        when: windowShown

        property int logStart: 0

        function wpa(pattern, out) {
            KelvaraRig.fakeProgramAnswer("wpa_cli", pattern, out)
        }

        function initTestCase() {
            KelvaraRig.startLogCapture()
            for (var name of ["date", "hwclock", "sync", "netsh", "VNupdate"])
                KelvaraRig.installFakeProgram(name)
            KelvaraRig.installFakeProgram("wpa_cli")
            // The rule added last that matches decides.
            wpa("-iwlan0 *", "OK\n")
            wpa("-iwlan0 status", "wpa_state=DISCONNECTED\nip_address=\n")
            wpa("-iwlan0 scan_results", "bssid / frequency / signal level / flags / ssid\n"
                + "02:00:00:00:00:01\t2412\t-55\t[WPA2-PSK-CCMP][ESS]\tAlpha\n")
            wpa("-iwlan0 list_networks", "network id / ssid / bssid / flags\n")
            wpa("-iwlan0 add_network", "3\n")
            store.SetWiFiOnoffStates(true)
        }

        // Each case starts from the same settings, saved.
        function init() {
            store.cfg_SetDefPwd("2580")
            store.cfg_SetSeason("0x01")
            store.cfg_SetScreenSave(1)
            store.cfg_SetCustomLock(0)
            store.cfg_SaveConfigFile()
            KelvaraRig.removeTimers()
            KelvaraRig.clearFakeProgramCalls()
            pageHost.saves = 0
            mainPage.reports = []
            logStart = KelvaraRig.loggedLines().length
        }

        function cleanup() {
            for (var i = pageHost.children.length - 1; i >= 0; --i)
                pageHost.children[i].destroy()
            var own = findChild(mainPage, "ReportingChild")
            if (own !== null)
                own.destroy()
            tryVerify(function () {
                return pageHost.children.length === 0 && findChild(mainPage, "ReportingChild") === null
            }, 3000)
        }

        function config() {
            return KelvaraRig.readWorkFile("config.xml")
        }

        // How often the line was logged in this case.
        function logged(text) {
            return KelvaraRig.loggedLines().slice(logStart).filter(function (line) {
                return line === text
            }).length
        }

        // The panel has been left: the pages close one at a time, as the
        // main window closes them, and what each close destroyed is deleted
        // before the next. Gives the number of closes (the code page goes
        // with the menu's return, not by a close of its own).
        function leave() {
            var returned = []
            var closed = 0
            while (Support.closeTopCodePage(mainPage, returned)) {
                wait(0)
                verify(++closed < 64, "the pages never run out")
            }
            return closed
        }

        function tapChild(parent, name) {
            var item = findChild(parent, name)
            verify(item !== null, "no " + name)
            mouseClick(item)
        }

        // A page opened above parent, found once it is there.
        function opened(parent, name) {
            tryVerify(function () { return findChild(parent, name) !== null }, 3000, name)
            return findChild(parent, name)
        }

        function openCode() {
            Support.goDoWithParamAndCallbackFun("qrc:/InputPasswordPage.qml", pageHost,
                                               mainPage.doCallBackWord, "mainpage")
            return opened(pageHost, "InputPasswordPage")
        }

        function openMenu() {
            var code = openCode()
            Taps.tap(testCase, code, "2580")
            return opened(code, "AdminPage")
        }

        function test_leavingClosesThePagesBehindTheCode_data() {
            return [
                { tag: "a half-typed code", closes: 1, open: function () {
                    var code = openCode()
                    Taps.tap(testCase, code, "25")
                    compare(Taps.litDots(testCase, code), 2)
                }, check: function () {
                    compare(logged("msg = destroy"), 0)
                } },
                { tag: "the menu", closes: 1, open: function () {
                    openMenu()
                }, check: function () {
                    // The code page heard the menu's return and closed with it.
                    compare(logged("msg = destroy"), 1)
                } },
                { tag: "the season chosen", closes: 2, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "seasonButton")
                    tapChild(opened(menu, "CommonPage"), "secondButton")
                    compare(store.cfg_GetSeason(), "0x02")
                    verify(config().indexOf("<season>0x01</season>") >= 0)
                }, check: function () {
                    verify(config().indexOf("<season>0x02</season>") >= 0, config())
                } },
                { tag: "the screensaver switched off", closes: 2, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "screenSaverButton")
                    tapChild(opened(menu, "CommonPage"), "secondButton")
                    compare(store.cfg_GetScreenSave(), 0)
                }, check: function () {
                    verify(config().indexOf("<screensave>0</screensave>") >= 0, config())
                } },
                { tag: "the custom lock switched on", closes: 2, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "lockButton")
                    tapChild(opened(menu, "CommonPage"), "firstButton")
                }, check: function () {
                    verify(config().indexOf("<customlock>1</customlock>") >= 0, config())
                } },
                { tag: "a new code typed once", closes: 2, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "passwordButton")
                    var page = opened(menu, "SetPasswordPage")
                    tapChild(page, "firstInput")
                    Taps.tap(testCase, page, "99")
                }, check: function () {
                    compare(store.cfg_GetDefPwd(), "2580")
                    verify(config().indexOf("<defpwd>2580</defpwd>") >= 0, config())
                } },
                { tag: "a half-typed Wi-Fi key", closes: 4, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "networkButton")
                    tapChild(opened(menu, "NetWorkConfigPage"), "wifiButton")
                    var wifi = opened(menu, "WiFiConnectPage")
                    var list = findChild(wifi, "networkList")
                    tryVerify(function () { return list.count === 1 && list.itemAtIndex(0) !== null }, 5000)
                    mouseClick(list.itemAtIndex(0), 300, 50)
                    var keyPage = opened(wifi, "InputWiFiPasswordPage")
                    var field = findChild(keyPage, "passwordField")
                    mouseClick(keyPage, 440, 279 + 50)
                    tryCompare(keyPage, "state", "active", 3000)
                    Keys.type(testCase, findChild(keyPage, "keyboard"), field, ["s", "e", "c"])
                    compare(field.text, "sec")
                }, check: function () {
                    compare(logged("========do connect========="), 0)
                    var calls = KelvaraRig.fakeProgramCalls("wpa_cli")
                    for (var i = 0; i < calls.length; ++i) {
                        verify(calls[i].indexOf("set_network") < 0, JSON.stringify(calls[i]))
                        verify(calls[i].indexOf("select_network") < 0, JSON.stringify(calls[i]))
                    }
                } },
                { tag: "a timer's time stepped, not confirmed", closes: 4, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "timerButton")
                    var list = opened(menu, "TimingPage")
                    tapChild(list, "addButton")
                    compare(store.GetTimerTime(0), "08:00")
                    tryVerify(function () { return findChild(list, "timerRow0") !== null }, 3000)
                    mouseClick(list, 300, 222 + 80)
                    var chooser = opened(list, "ChooseDevicesPage")
                    tryVerify(function () { return findChild(chooser, "deviceRow0") !== null }, 3000)
                    mouseClick(chooser, 20 + 15 + 63, 203 + 65)
                    mouseClick(chooser, 556 + 82, 86)
                    var edit = opened(chooser, "EditTimePage")
                    var hour = findChild(edit, "hourStepper")
                    tapChild(hour, "upButton")
                    tapChild(hour, "upButton")
                    compare(hour.text, "10")
                }, check: function () {
                    compare(store.GetTimerTime(0), "08:00")
                } },
                { tag: "the date stepped", closes: 3, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "basicSetupButton")
                    tapChild(opened(menu, "BasicSetupPage"), "timeSetupButton")
                    tapChild(findChild(opened(menu, "TimeSetupPage"), "year"), "upButton")
                }, check: function () {
                    // Its return sets the clock, and so does leaving it.
                    tryVerify(function () { return KelvaraRig.fakeProgramCalls("date").length > 0 }, 10000)
                    var calls = KelvaraRig.fakeProgramCalls("date")
                    compare(calls.length, 1)
                    compare(calls[0][1], "-s")
                } },
                { tag: "the pairing code, whose return reports destroy", closes: 3, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "basicSetupButton")
                    tapChild(opened(menu, "BasicSetupPage"), "qrCodeButton")
                    opened(menu, "QRCodePage")
                }, check: function () {
                    // The QR page's "destroy" reached the basic settings page,
                    // which only logs it; the menu's return then closed the
                    // code page.
                    compare(logged("msg = destroy"), 2)
                } },
                { tag: "the update page", closes: 2, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "updateButton")
                    opened(menu, "DeviceUpdatePage")
                }, check: function () {
                    compare(KelvaraRig.fakeProgramCalls("VNupdate").length, 0)
                } },
                { tag: "the meeting list", closes: 2, open: function () {
                    var menu = openMenu()
                    tapChild(menu, "meetingButton")
                    opened(menu, "MeetingCustomPage")
                }, check: function () {
                } }
            ]
        }

        function test_leavingClosesThePagesBehindTheCode(data) {
            // A page the main page opened itself is not behind the code.
            Support.goDoWithParamAndCallbackFun(Qt.resolvedUrl("ReportingChild.qml"), mainPage,
                                               mainPage.doCallBackWord, "clock")
            var ownPage = findChild(mainPage, "ReportingChild")
            verify(ownPage !== null)
            data.open()
            compare(pageHost.saves, 0)

            compare(leave(), data.closes)
            compare(pageHost.children.length, 0)
            verify(findChild(mainPage, "ReportingChild") === ownPage)
            // The main page saw its page go once, and saved.
            compare(pageHost.saves, 1)
            compare(mainPage.reports, [])
            data.check()
            ownPage.destroy()
        }

        function test_nothingBehindTheCodeClosesNothing() {
            compare(leave(), 0)
            compare(pageHost.saves, 0)
        }

        function test_theNextVisitAsksForTheCode() {
            openMenu()
            compare(leave(), 1)
            var code = openCode()
            compare(Taps.litDots(testCase, code), 0)
            wait(500)
            verify(findChild(code, "AdminPage") === null)
            Taps.tap(testCase, code, "2580")
            opened(code, "AdminPage")
        }
    }
}
