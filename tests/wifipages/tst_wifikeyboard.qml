// The password page and its on-screen keyboard, typed on by taps at the
// keys' places: what each key of each page types, where a key goes in the
// text, how the pages switch and what they show, and when join hands the
// key on.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/support.js" as Support
import "KeyboardTaps.js" as Keys

Item {
    id: root
    width: 720
    height: 720

    Item {
        id: opener
        anchors.fill: parent
        property var keys: []
        function takeKey(msg) {
            keys.push(msg)
        }
    }

    TestCase {
        id: testCase
        name: "WiFiKeyboard"
        when: windowShown

        property var page: null
        property var keyboard: null
        property var field: null

        function init() {
            opener.keys = []
            Support.goDoWithParamAndCallbackFun("qrc:/InputWiFiPasswordPage.qml", opener,
                                               opener.takeKey, "Alpha")
            page = findChild(opener, "InputWiFiPasswordPage")
            verify(page !== null)
            keyboard = findChild(page, "keyboard")
            field = findChild(page, "passwordField")
        }

        function cleanup() {
            if (findChild(opener, "InputWiFiPasswordPage") !== null)
                page.destroy()
            tryVerify(function () { return findChild(opener, "InputWiFiPasswordPage") === null }, 3000)
        }

        // A finger on the field brings the keyboard up.
        function tapField() {
            mouseClick(page, 440, 279 + 50)
            tryCompare(page, "state", "active", 3000)
            verify(keyboard.visible)
        }

        function type(keys) {
            Keys.type(testCase, keyboard, field, keys)
        }

        function showsImage(item, x, y, name) {
            var at = item.mapToItem(page, x, y)
            // Compared as text: the two colours come in different colour models.
            return String(grabImage(page).pixel(Math.round(at.x), Math.round(at.y)))
                    === String(KelvaraRig.placeholderColor(name))
        }

        function test_keyboardShowsOnlyWhileTheFieldHasTheFocus() {
            compare(page.state, "inactive")
            verify(!keyboard.visible)
            tapField()
            type(["a"])
            // The keyboard's own join key puts it away and drops the focus.
            type(["join"])
            compare(page.state, "inactive")
            verify(!keyboard.visible)
            verify(!field.activeFocus)
            compare(field.text, "a")
            compare(opener.keys, [])
            verify(findChild(opener, "InputWiFiPasswordPage") !== null)
        }

        function test_everyKeyTypesItsText_data() {
            return [
                { tag: "letters", to: [], page: "letters" },
                { tag: "capitals", to: ["Switch"], page: "capitals" },
                { tag: "numbers", to: ["abc"], page: "numbers" },
                { tag: "signs", to: ["abc", "Switch"], page: "signs" }
            ]
        }

        function test_everyKeyTypesItsText(data) {
            tapField()
            type(data.to)
            compare(keyboard.page, data.page)
            var rows = Keys.pages[data.page]
            var expected = ""
            for (var r = 0; r < rows.length; ++r) {
                var seen = {}
                for (var c = 0; c < rows[r].length; ++c) {
                    var key = rows[r][c]
                    var occurrence = seen[key] || 0
                    seen[key] = occurrence + 1
                    Keys.tap(testCase, keyboard, key, occurrence)
                    expected += key
                }
            }
            compare(field.text, expected)
        }

        function test_keyGoesInAtTheCursorOrAtTheEnd_data() {
            return [
                // Plain lower case before the first case switch is appended.
                { tag: "plain lower case", keys: ["a", "home", "b"], text: "ab" },
                { tag: "lower case after two switches", keys: ["Switch", "Switch", "a", "home", "b"],
                  text: "ba" },
                { tag: "capitals", keys: ["Switch", "A", "home", "B"], text: "BA" },
                { tag: "numbers", keys: ["abc", "1", "home", "2"], text: "21" },
                { tag: "signs", keys: ["abc", "Switch", "[", "home", "]"], text: "][" },
                // "abc" flips the insert flag: there and back leaves it as it was.
                { tag: "letters again after numbers", keys: ["abc", "abc", "a", "home", "b"],
                  text: "ab" },
                { tag: "letters again after a switch and numbers",
                  keys: ["Switch", "abc", "abc", "a", "home", "b"], text: "ba" },
                { tag: "space", keys: ["a", "home", " "], text: " a" },
                { tag: "delete takes the last character", keys: ["a", "b", "home", "Delete"],
                  text: "a" },
                { tag: "delete on an empty field", keys: ["Delete"], text: "" },
                { tag: "xx at the cursor", keys: ["abc", "Switch", "~", "home", "xx"], text: "xx~" },
                { tag: "middle dot", keys: ["abc", "Switch", "\u00b7", "-"], text: "\u00b7-" }
            ]
        }

        function test_keyGoesInAtTheCursorOrAtTheEnd(data) {
            tapField()
            type(data.keys)
            compare(field.text, data.text)
            compare(page.isPasswordEmpty, data.text === "")
        }

        function test_eachXxKeyAddsTwoLetters() {
            tapField()
            type(["abc", "Switch"])
            for (var i = 0; i < 3; ++i)
                Keys.tap(testCase, keyboard, "xx", i)
            compare(field.text, "xxxxxx")
        }

        function test_pagesSwitchAndShowTheirImages_data() {
            return [
                { tag: "letters", to: [], page: "letters",
                  first: "private_lower_case_1_1_normal.png", row2: "private_lower_case_2_1_normal.png",
                  row3: "private_lower_case_3_2_normal.png", switchKey: "private_lower_case_3_1_normal.png",
                  abc: "private_capital_4_1_normal.png" },
                { tag: "capitals", to: ["Switch"], page: "capitals",
                  first: "private_capital_1_1_normal.png", row2: "private_capital_2_1_normal.png",
                  row3: "private_capital_3_2_normal.png", switchKey: "private_capital_3_1_normal.png",
                  abc: "private_capital_4_1_normal.png" },
                { tag: "numbers", to: ["abc"], page: "numbers",
                  first: "private_figure_1_1_normal.png", row2: "private_figure_2_1_normal.png",
                  row3: "private_figure_3_2_normal.png", switchKey: "private_figure_3_1_normal.png",
                  abc: "private_figure_4_1_normal.png" },
                { tag: "signs", to: ["abc", "Switch"], page: "signs",
                  first: "private_sign_1_1_normal.png", row2: "private_sign_2_1_normal.png",
                  row3: "private_figure_3_2_normal.png", switchKey: "private_sign_3_1_normal.png",
                  abc: "private_capital_4_1_normal.png" },
                { tag: "numbers again from signs", to: ["abc", "Switch", "Switch"], page: "numbers",
                  first: "private_figure_1_1_normal.png", row2: "private_figure_2_1_normal.png",
                  row3: "private_figure_3_2_normal.png", switchKey: "private_figure_3_1_normal.png",
                  abc: "private_figure_4_1_normal.png" },
                { tag: "letters again from signs", to: ["abc", "Switch", "abc"], page: "letters",
                  first: "private_lower_case_1_1_normal.png", row2: "private_lower_case_2_1_normal.png",
                  row3: "private_lower_case_3_2_normal.png", switchKey: "private_lower_case_3_1_normal.png",
                  abc: "private_capital_4_1_normal.png" }
            ]
        }

        function test_pagesSwitchAndShowTheirImages(data) {
            tapField()
            type(data.to)
            compare(keyboard.page, data.page)
            // Away from the keys, so that none shows its pressed image.
            mouseMove(page, 360, 120)
            var rows = Keys.pages[data.page]
            var first = Keys.keyRect(data.page, rows[0][0])
            var row2 = Keys.keyRect(data.page, rows[1][0])
            var row3 = Keys.keyRect(data.page, rows[2][0])
            var fixed = Keys.fixed
            tryVerify(function () {
                return showsImage(keyboard, first.x + 3, first.y + 3, data.first)
                        && showsImage(keyboard, row2.x + 3, row2.y + 3, data.row2)
                        && showsImage(keyboard, row3.x + 3, row3.y + 3, data.row3)
                        && showsImage(keyboard, fixed["Switch"].x + 3, fixed["Switch"].y + 3,
                                      data.switchKey)
                        && showsImage(keyboard, fixed["abc"].x + 3, fixed["abc"].y + 3, data.abc)
                        && showsImage(keyboard, fixed["Delete"].x + 3, fixed["Delete"].y + 3,
                                      "private_capital_3_9_normal.png")
                        && showsImage(keyboard, fixed[" "].x + 3, fixed[" "].y + 3,
                                      "private_capital_4_2_normal.png")
                        && showsImage(keyboard, fixed["join"].x + 3, fixed["join"].y + 3,
                                      "private_capital_4_3_normal.png")
            }, 3000)
        }

        function test_joinHandsTheKeyOnOnlyWhenThereIsOne() {
            var join = findChild(page, "joinButton")
            mouseMove(page, 360, 120)
            tryVerify(function () { return showsImage(join, 3, 3, "private_join_normal.png") }, 3000)
            // Nothing typed: join does nothing.
            mouseClick(page, 555 + 82, 86)
            compare(opener.keys, [])
            verify(findChild(opener, "InputWiFiPasswordPage") !== null)

            tapField()
            type(["k", "Delete"])
            compare(page.isPasswordEmpty, true)
            mouseClick(page, 555 + 82, 86)
            compare(opener.keys, [])

            type(["k", "abc", "7"])
            compare(page.isPasswordEmpty, false)
            // Over the join button and off it again: it shows its normal image.
            mouseMove(page, 555 + 82, 86)
            mouseMove(page, 360, 120)
            tryVerify(function () { return showsImage(join, 3, 3, "private_join_normal_enable.png") },
                      3000)
            mouseClick(page, 555 + 82, 86)
            compare(opener.keys, ["k7"])
            tryVerify(function () { return findChild(opener, "InputWiFiPasswordPage") === null }, 3000)
        }

        function test_returnClosesWithoutHandingTheKeyOn() {
            tapField()
            type(["s", "e", "c"])
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(opener, "InputWiFiPasswordPage") === null }, 3000)
            compare(opener.keys, [])
        }

        function test_networkNameIsNeverMarkup() {
            page.destroy()
            tryVerify(function () { return findChild(opener, "InputWiFiPasswordPage") === null }, 3000)
            var name = "Cafe<b>Free</b><br>&amp;"
            Support.goDoWithParamAndCallbackFun("qrc:/InputWiFiPasswordPage.qml", opener,
                                               opener.takeKey, name)
            page = findChild(opener, "InputWiFiPasswordPage")
            var title = findChild(page, "ssidText")
            compare(title.text, name)
            compare(title.lineCount, 1)
        }
    }
}
