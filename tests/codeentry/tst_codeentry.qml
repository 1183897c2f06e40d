// The code entry page as a bundle page opens it, and as the screensaver's
// code window uses it: codes typed by taps at the keypad's cells, compared
// with the codes of the settings store.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support
import "KeypadTaps.js" as Taps

Item {
    id: root
    width: 720
    height: 720

    // Stands in for the bundle page that opens the code entry page.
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
        name: "CodeEntry"
        when: windowShown

        SignalSpy { id: inputSpy; signalName: "inputCallBack" }

        property var page: null

        function initTestCase() {
            KelvaraRig.installFakeProgram("netsh")
        }

        function init() {
            store.cfg_SetDefPwd("2580")
            opener.reports = []
            Support.goDoWithParamAndCallbackFun("qrc:/InputPasswordPage.qml", opener,
                                               opener.doCallBackWord, "")
            page = findChild(opener, "InputPasswordPage")
            verify(page !== null)
            inputSpy.target = page
            inputSpy.clear()
        }

        function cleanup() {
            if (findChild(opener, "InputPasswordPage") !== null)
                page.destroy()
            tryVerify(function () { return findChild(opener, "InputPasswordPage") === null }, 3000)
        }

        function tap(keys) {
            Taps.tap(testCase, page, keys)
        }

        function litDots() {
            return Taps.litDots(testCase, page)
        }

        function menu() {
            return findChild(page, "AdminPage")
        }

        function test_rightCodeOpensTheMenuAfterAQuarterSecond_data() {
            return [
                { tag: "administrator code", code: "2580" },
                { tag: "system code", code: "9630" }
            ]
        }

        function test_rightCodeOpensTheMenuAfterAQuarterSecond(data) {
            tap(data.code.substring(0, 3))
            compare(litDots(), 3)
            tap(data.code.charAt(3))
            compare(litDots(), 4)
            verify(menu() === null)
            wait(100)
            verify(menu() === null)
            tryVerify(function () { return menu() !== null }, 5000)
            compare(litDots(), 0)
            compare(page.password, "")
            compare(inputSpy.count, 0)
        }

        function test_wrongCodeShowsFourDotsThenClears() {
            tap("2581")
            compare(litDots(), 4)
            tryVerify(function () { return litDots() === 0 }, 3000)
            compare(page.password, "")
            wait(400)
            verify(menu() === null)
            // The entry starts afresh.
            tap("2580")
            tryVerify(function () { return menu() !== null }, 5000)
        }

        function test_deleteRemovesTheLastKey() {
            tap(["2", "5", "9", "del", "8", "0"])
            tryVerify(function () { return menu() !== null }, 5000)
        }

        function test_fifthKeyIsIgnoredAndOkIsNoKey() {
            // "ok" never comes from this keypad; a page that sends it adds nothing.
            page.doKey("ok")
            tap("258")
            page.doKey("ok")
            compare(page.password, "258")
            tap("0")
            tryVerify(function () { return menu() !== null }, 5000)
        }

        function test_poundSignIsACharacterOfTheCode_data() {
            return [
                { tag: "in the code", stored: "12#4", typed: "12#4", opens: true },
                { tag: "at another place", stored: "12#4", typed: "124#", opens: false },
                { tag: "instead of a digit", stored: "1234", typed: "12#4", opens: false }
            ]
        }

        function test_poundSignIsACharacterOfTheCode(data) {
            store.cfg_SetDefPwd(data.stored)
            tap(data.typed)
            if (data.opens) {
                tryVerify(function () { return menu() !== null }, 5000)
            } else {
                tryVerify(function () { return litDots() === 0 }, 3000)
                wait(400)
                verify(menu() === null)
            }
        }

        function test_testCodeRunsTheDiagnosticAndOpensNothing_data() {
            return [
                { tag: "factory default", stored: "2580", typed: "7315", opens: false },
                // The administrator code is compared first.
                { tag: "also the administrator code", stored: "7315", typed: "7315", opens: true }
            ]
        }

        function test_testCodeRunsTheDiagnosticAndOpensNothing(data) {
            store.cfg_SetDefPwd(data.stored)
            compare(store.cfg_GetTestPwd(), "7315")
            var runs = KelvaraRig.fakeProgramCalls("netsh").length
            tap(data.typed)
            compare(litDots(), 4)
            var calls = KelvaraRig.fakeProgramCalls("netsh")
            if (data.opens) {
                compare(calls.length, runs)
                tryVerify(function () { return menu() !== null }, 5000)
            } else {
                compare(calls.length, runs + 1)
                compare(calls[runs], ["netsh", "wlan", "show", "networks"])
                compare(page.password, "")
                tryVerify(function () { return litDots() === 0 }, 3000)
                wait(400)
                verify(menu() === null)
                compare(inputSpy.count, 0)
            }
        }

        function test_emptyStoredCodeNeverMatches_data() {
            return [ { tag: "0000", typed: "0000" }, { tag: "####", typed: "####" } ]
        }

        function test_emptyStoredCodeNeverMatches(data) {
            store.cfg_SetDefPwd("")
            tap(data.typed)
            tryVerify(function () { return litDots() === 0 }, 3000)
            wait(400)
            verify(menu() === null)
            compare(inputSpy.count, 0)
        }

        function test_codeChangedInTheStoreCountsAtOnce() {
            store.cfg_SetDefPwd("1470")
            tap("2580")
            tryVerify(function () { return litDots() === 0 }, 3000)
            wait(400)
            verify(menu() === null)
            tap("1470")
            tryVerify(function () { return menu() !== null }, 5000)
        }

        function test_meetingCodeClosesWithHide_data() {
            return [
                { tag: "meeting code", typed: "1357" },
                { tag: "administrator code", typed: "2580" },
                { tag: "system code", typed: "9630" }
            ]
        }

        function test_meetingCodeClosesWithHide(data) {
            tap("25")
            page.doInputPassWorkFun("1357")
            compare(page.password, "")
            compare(litDots(), 0)
            tap(data.typed)
            tryCompare(inputSpy, "count", 1, 5000)
            compare(inputSpy.signalArguments[0][0], "hide")
            compare(page.mCode, "")
            compare(litDots(), 0)
            wait(100)
            verify(menu() === null)
        }

        function test_wrongCodeKeepsTheMeeting() {
            page.doInputPassWorkFun("1357")
            tap("1358")
            tryVerify(function () { return litDots() === 0 }, 3000)
            wait(400)
            compare(inputSpy.count, 0)
            compare(page.mCode, "1357")
        }

        function test_returnButton_data() {
            return [
                { tag: "with a meeting code: back to the card", code: "1357", signal: true },
                { tag: "without one: the page closes", code: "", signal: false },
                { tag: "with a code of three: the page closes", code: "135", signal: false }
            ]
        }

        function test_returnButton(data) {
            if (data.code !== "")
                page.doInputPassWorkFun(data.code)
            var back = findChild(page, "returnButton")
            mouseClick(back, 85, 85)
            if (data.signal) {
                compare(inputSpy.count, 1)
                compare(inputSpy.signalArguments[0][0], "destroy")
                verify(findChild(opener, "InputPasswordPage") !== null)
            } else {
                compare(inputSpy.count, 0)
                tryVerify(function () { return findChild(opener, "InputPasswordPage") === null }, 3000)
            }
        }

        function test_menuReturnGoesBackToTheOpener() {
            tap("2580")
            tryVerify(function () { return menu() !== null }, 5000)
            var back = findChild(menu(), "returnButton")
            mouseClick(back, 85, 85)
            tryVerify(function () { return findChild(opener, "InputPasswordPage") === null }, 3000)
            verify(findChild(opener, "AdminPage") === null)
            compare(opener.reports, [])
        }
    }
}
