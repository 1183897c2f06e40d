// The code setting page, opened from the administrator menu: two fields
// typed on the page's keypad, a new code stored only when both hold the same
// four digits, and that code then opening the menu from the code entry page.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support
import "../codeentry/KeypadTaps.js" as Taps

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    Item {
        id: opener
        anchors.fill: parent
        function doCallBackWord(msg) {
        }
    }


    TestCase {
        id: testCase
        name: "SetPasswordPage"
        when: windowShown

        property var menu: null
        property var page: null

        function init() {
            store.cfg_SetDefPwd("2580")
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = findChild(opener, "AdminPage")
            verify(menu !== null)
            mouseClick(findChild(menu, "passwordButton"))
            page = findChild(menu, "SetPasswordPage")
            verify(page !== null)
            compare(page.commonParam, "inputPassWord")
        }

        function cleanup() {
            var entry = findChild(opener, "InputPasswordPage")
            if (entry !== null)
                entry.destroy()
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        function keypadShown() {
            return findChild(page, "keypad").visible && findChild(page, "keypadBackground").visible
        }

        // Taps the middle of the field and types on the keypad.
        function typeInto(field, keys) {
            var input = findChild(page, field)
            var at = input.mapToItem(page, input.width / 2, input.height / 2)
            mouseClick(page, at.x, at.y)
            verify(keypadShown())
            Taps.tap(testCase, page, keys)
        }

        // The keypad covers the two buttons: its "ok" puts it away first.
        function confirm() {
            if (keypadShown())
                Taps.tap(testCase, page, ["ok"])
            verify(!keypadShown())
            mouseClick(page, 420 + 96, 537 + 50)
        }

        // Both fields end 75 from the right edge, whatever the width of the
        // label images before them, so they line up.
        function test_fieldsLineUpAt75FromTheRightEdge_data() {
            return [{ tag: "first", field: "firstFieldBackground", y: 201 },
                    { tag: "second", field: "secondFieldBackground", y: 349 }]
        }

        function test_fieldsLineUpAt75FromTheRightEdge(data) {
            var field = findChild(page, data.field)
            var at = field.mapToItem(page, 0, 0)
            compare(field.width, 408)
            compare(at.x + field.width, 720 - 75)
            compare(at.y, data.y)
        }

        function pageOpen() {
            return findChild(menu, "SetPasswordPage") !== null
        }

        function test_sameFourDigitsTwiceBecomeTheCode() {
            typeInto("firstInput", "4682")
            typeInto("secondInput", "4682")
            compare(page.firstPassword, "4682")
            compare(page.secondPassword, "4682")
            confirm()
            tryVerify(function () { return !pageOpen() }, 3000)
            compare(store.cfg_GetDefPwd(), "4682")

            // A new code entry page takes it, and no longer the old one.
            Support.goDoWithParamAndCallbackFun("qrc:/InputPasswordPage.qml", opener,
                                               opener.doCallBackWord, "")
            var entry = findChild(opener, "InputPasswordPage")
            Taps.tap(testCase, entry, "2580")
            tryVerify(function () { return Taps.litDots(testCase, entry) === 0 }, 3000)
            wait(400)
            compare(findChild(entry, "AdminPage"), null)
            Taps.tap(testCase, entry, "4682")
            tryVerify(function () { return findChild(entry, "AdminPage") !== null }, 5000)
        }

        function test_otherPairsKeepTheOldCode_data() {
            return [
                { tag: "different codes", first: "4682", second: "4683" },
                { tag: "same three digits", first: "468", second: "468" },
                { tag: "both empty", first: "", second: "" },
                { tag: "second shorter", first: "4682", second: "468" },
                { tag: "first empty", first: "", second: "4682" }
            ]
        }

        function test_otherPairsKeepTheOldCode(data) {
            if (data.first !== "")
                typeInto("firstInput", data.first)
            if (data.second !== "")
                typeInto("secondInput", data.second)
            confirm()
            wait(50)
            verify(pageOpen())
            compare(store.cfg_GetDefPwd(), "2580")
            // The second field starts afresh; the first keeps its code.
            compare(page.secondPassword, "")
            compare(findChild(page, "secondInput").text, "")
            compare(page.firstPassword, data.first)
            compare(findChild(page, "firstInput").text, data.first)
            // A matching second try then goes through.
            if (data.first.length === 4) {
                typeInto("secondInput", data.first)
                confirm()
                tryVerify(function () { return !pageOpen() }, 3000)
                compare(store.cfg_GetDefPwd(), data.first)
            }
        }

        function test_keypadFollowsTheFieldWithFocus() {
            verify(!findChild(page, "keypad").visible)
            verify(!findChild(page, "keypadBackground").visible)
            typeInto("firstInput", ["1", "2", "3", "del", "4", "5", "6"])
            // A fifth digit is not taken.
            compare(page.firstPassword, "1245")
            compare(findChild(page, "firstInput").text, "1245")
            typeInto("secondInput", ["9", "del", "del", "7"])
            compare(page.secondPassword, "7")
            compare(findChild(page, "secondInput").text, "7")
            compare(page.firstPassword, "1245")
            // "ok" drops the focus and hides the keypad.
            Taps.tap(testCase, page, ["ok"])
            verify(!keypadShown())
            verify(!findChild(page, "firstInput").activeFocus)
            verify(!findChild(page, "secondInput").activeFocus)
            typeInto("firstInput", ["del"])
            compare(page.firstPassword, "124")
        }

        function test_cancelAndReturnCloseWithoutStoring_data() {
            return [
                { tag: "cancel", x: 84 + 96, y: 537 + 50 },
                { tag: "return", x: 85, y: 85 }
            ]
        }

        function test_cancelAndReturnCloseWithoutStoring(data) {
            typeInto("firstInput", "1111")
            typeInto("secondInput", "1111")
            Taps.tap(testCase, page, ["ok"])
            mouseClick(page, data.x, data.y)
            tryVerify(function () { return !pageOpen() }, 3000)
            compare(store.cfg_GetDefPwd(), "2580")
            verify(findChild(opener, "AdminPage") !== null)
        }
    }
}
