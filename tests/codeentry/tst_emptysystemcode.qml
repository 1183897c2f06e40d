// An owner who empties the system code in config.xml turns it off: on the
// code entry page and on the lock pop-up no four keys match it, the demo's
// and the old built-in ones included, while the administrator code still
// opens. With the administrator code empty as well, nothing opens at all.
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
        function doCallBackWord(msg) {
        }
    }

    // The ItemState of the bundle page that shows the lock pop-up.
    ItemState {
        id: caller
    }

    TestCase {
        id: testCase
        name: "EmptySystemCode"
        when: windowShown

        property var page: null

        function initTestCase() {
            compare(caller.cfg_GetSystem(), "")
        }

        function init() {
            caller.cfg_SetDefPwd("2580")
            caller.SetTempCustomUnLock(false)
        }

        function cleanup() {
            if (page !== null && (findChild(opener, "InputPasswordPage") !== null
                                  || findChild(root, "pwdchecked") !== null))
                page.destroy()
            tryVerify(function () {
                return findChild(opener, "InputPasswordPage") === null
                    && findChild(root, "pwdchecked") === null
            }, 3000)
            page = null
        }

        function openCodePage() {
            Support.goDoWithParamAndCallbackFun("qrc:/InputPasswordPage.qml", opener,
                                               opener.doCallBackWord, "")
            page = findChild(opener, "InputPasswordPage")
            verify(page !== null)
        }

        function openLockPopup() {
            var component = Qt.createComponent("qrc:/pwdchecked.qml")
            verify(component.status === Component.Ready, component.errorString())
            page = component.createObject(root, { checkedqml: caller })
            verify(page !== null)
        }

        function menu() {
            return findChild(page, "AdminPage")
        }

        // Four keys that match nothing are dropped at once; a matching code
        // stays in the entry until the page acts on it.
        function typeUnmatched(keys) {
            Taps.tap(testCase, page, keys)
            compare(page.password, "")
            tryVerify(function () { return Taps.litDots(testCase, page) === 0 }, 3000)
            wait(400)
        }

        function test_emptySystemCodeMatchesNoKeys_data() {
            return [
                { tag: "the demo's system code", typed: "0000" },
                { tag: "the old built-in system code", typed: "5029" },
                { tag: "the old built-in code", typed: "4173" },
                { tag: "signs only", typed: "####" }
            ]
        }

        function test_emptySystemCodeMatchesNoKeys(data) {
            openCodePage()
            typeUnmatched(data.typed)
            verify(menu() === null)

            page.destroy()
            tryVerify(function () { return findChild(opener, "InputPasswordPage") === null }, 3000)
            openLockPopup()
            typeUnmatched(data.typed)
            verify(findChild(root, "pwdchecked") !== null)
            compare(caller.GetTempCustomUnLock(), false)
        }

        function test_administratorCodeStillOpens() {
            openCodePage()
            Taps.tap(testCase, page, "2580")
            tryVerify(function () { return menu() !== null }, 5000)
        }

        function test_bothCodesEmptyOpenNothing_data() {
            return [
                { tag: "the demo's administrator code", typed: "1234" },
                { tag: "the demo's system code", typed: "0000" },
                { tag: "signs only", typed: "####" }
            ]
        }

        function test_bothCodesEmptyOpenNothing(data) {
            caller.cfg_SetDefPwd("")
            openCodePage()
            typeUnmatched(data.typed)
            verify(menu() === null)
        }
    }
}
