// The lock pop-up as a bundle page shows it: codes typed by taps at the
// keypad's cells unlock the page's own ItemState, the close button locks it,
// and after 10 s the pop-up goes by itself.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "KeypadTaps.js" as Taps

Item {
    id: root
    width: 720
    height: 720

    // The ItemState of the bundle page that shows the pop-up.
    ItemState {
        id: caller
    }

    TestCase {
        id: testCase
        name: "LockPopup"
        when: windowShown

        property var popup: null

        function open(withCaller) {
            var component = Qt.createComponent("qrc:/pwdchecked.qml")
            verify(component.status === Component.Ready, component.errorString())
            popup = component.createObject(root, withCaller ? { checkedqml: caller } : {})
            verify(popup !== null)
        }

        function isOpen() {
            return findChild(root, "pwdchecked") !== null
        }

        function init() {
            caller.cfg_SetDefPwd("2580")
            caller.SetTempCustomUnLock(false)
        }

        function cleanup() {
            if (isOpen())
                popup.cleanpage()
            tryVerify(function () { return !isOpen() }, 3000)
        }

        function tap(keys) {
            Taps.tap(testCase, popup, keys)
        }

        function litDots() {
            return Taps.litDots(testCase, popup)
        }

        function test_rightCodeUnlocksAndCloses_data() {
            return [
                { tag: "administrator code", code: "2580" },
                { tag: "system code", code: "9630" }
            ]
        }

        function test_rightCodeUnlocksAndCloses(data) {
            open(true)
            tap(data.code)
            compare(litDots(), 4)
            verify(isOpen())
            compare(caller.GetTempCustomUnLock(), false)
            tryVerify(function () { return !isOpen() }, 5000)
            compare(caller.GetTempCustomUnLock(), true)
        }

        function test_wrongCodeClearsAndStays() {
            open(true)
            tap("2581")
            compare(litDots(), 4)
            tryVerify(function () { return litDots() === 0 }, 3000)
            wait(400)
            verify(isOpen())
            compare(caller.GetTempCustomUnLock(), false)
        }

        function test_okIsNoKey() {
            open(true)
            tap(["2", "5", "8", "ok"])
            compare(litDots(), 3)
            tap("0")
            tryVerify(function () { return !isOpen() }, 5000)
            compare(caller.GetTempCustomUnLock(), true)
        }

        function test_codeChangedInTheStoreCountsAtOnce() {
            open(true)
            caller.cfg_SetDefPwd("1470")
            tap("2580")
            tryVerify(function () { return litDots() === 0 }, 3000)
            verify(isOpen())
            tap("1470")
            tryVerify(function () { return !isOpen() }, 5000)
            compare(caller.GetTempCustomUnLock(), true)
        }

        function test_closeButtonLocks() {
            caller.SetTempCustomUnLock(true)
            open(true)
            mouseClick(findChild(popup, "closeButton"), 50, 50)
            tryVerify(function () { return !isOpen() }, 3000)
            compare(caller.GetTempCustomUnLock(), false)
        }

        function test_closesByItselfLeavingTheFlag_data() {
            return [ { tag: "unlocked stays unlocked", flag: true },
                     { tag: "locked stays locked", flag: false } ]
        }

        function test_closesByItselfLeavingTheFlag(data) {
            caller.SetTempCustomUnLock(data.flag)
            open(true)
            tap("25")
            tryVerify(function () { return !isOpen() }, 20000)
            compare(caller.GetTempCustomUnLock(), data.flag)
        }

        function test_withoutACallerNothingMatches_data() {
            return [ { tag: "administrator code", code: "2580" },
                     { tag: "the old built-in code", code: "4173" },
                     { tag: "the old built-in system code", code: "5029" } ]
        }

        function test_withoutACallerNothingMatches(data) {
            open(false)
            tap(data.code)
            tryVerify(function () { return litDots() === 0 }, 3000)
            wait(400)
            verify(isOpen())
            compare(caller.GetTempCustomUnLock(), false)
        }
    }
}
