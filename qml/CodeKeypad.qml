// Four dots and a keypad that take a four-key code: the one code entry of
// the code entry page and the lock pop-up. Placed by its properties over
// the page (or the pop-up's panel) that holds it; the page decides what a
// right code does.
//
// At four keys the typed code is compared, in this order, with the
// administrator and the system code of `store` (an ItemState), the extra
// code and, when `withTestCode` is set, the store's factory test code. The
// codes are read from the store at every comparison, so a code changed on
// the settings page counts at once; without a store nothing matches. Any
// other four keys are cleared, and the dots show four until `redrawDelay`
// has passed. Typed codes are never logged.
import QtQuick 2.12
import "support.js" as Support

Item {
    id: codeKeypad

    property var store: null
    property string extraCode: ""
    property bool withTestCode: false
    property int keypadType: 0
    property var dotX: [256, 316, 376, 436]
    property real dotY: 0
    // The keypad sits 10 below the dots, or else at the bottom edge.
    property bool keypadBelowDots: false
    property int redrawDelay: 200

    property string adminPassword: ""
    property string systemPassword: ""
    property string testPassword: ""
    property string password: ""
    property var passWordList: null

    // 250 ms after four keys made the administrator ("admin"), the system
    // ("system") or the extra code ("extra"); the entry is empty by then.
    signal codeAccepted(string which)
    // At once when four keys made the test code and none of the others; the
    // entry is empty, the dots clear after redrawDelay.
    signal testCodeTyped()

    function readCodes() {
        adminPassword = store ? store.cfg_GetDefPwd() : ""
        systemPassword = store ? store.cfg_GetSystem() : ""
        testPassword = store && withTestCode ? store.cfg_GetTestPwd() : ""
    }

    function clearCode() {
        Support.clearList(passWordList)
        password = ""
    }

    // Empties the entry and the dots.
    function clear() {
        clearCode()
        Support.updataPassWordFun(password)
    }

    function matchingCode() {
        if (!store)
            return ""
        if (Support.doCompareFun(password, adminPassword))
            return "admin"
        if (Support.doCompareFun(password, systemPassword))
            return "system"
        if (Support.doCompareFun(password, extraCode))
            return "extra"
        return ""
    }

    function doKey(value) {
        if (value === "del") {
            if (password.length > 0) {
                password = Support.remove(passWordList, passWordList.size() - 1)
                Support.updataPassWordFun(password)
            }
        } else if (value === "ok") {
            return
        } else if (password.length < 4) {
            password = Support.addList(passWordList, value)
            Support.updataPassWordFun(password)
        }
        if (password.length !== 4)
            return

        readCodes()
        var which = matchingCode()
        if (which !== "") {
            rightCodeWait.which = which
            rightCodeWait.restart()
            return
        }
        var test = withTestCode && Support.doCompareFun(password, testPassword)
        // The four dots stay a moment before they clear.
        clearCode()
        redrawDots.restart()
        if (test)
            testCodeTyped()
    }

    Component.onCompleted: {
        passWordList = new Support.List()
        readCodes()
    }
    Component.onDestruction: Support.clearList(passWordList)

    Timer {
        id: rightCodeWait
        property string which: ""
        interval: 250
        repeat: false
        onTriggered: {
            redrawDots.stop()
            codeKeypad.clear()
            codeKeypad.codeAccepted(which)
        }
    }

    Timer {
        id: redrawDots
        interval: codeKeypad.redrawDelay
        repeat: false
        onTriggered: Support.updataPassWordFun(codeKeypad.password)
    }

    Image { id: iamge1; objectName: "iamge1"; x: codeKeypad.dotX[0]; y: codeKeypad.dotY; source: "private_dot_normal.png" }
    Image { id: iamge2; objectName: "iamge2"; x: codeKeypad.dotX[1]; y: codeKeypad.dotY; source: "private_dot_normal.png" }
    Image { id: iamge3; objectName: "iamge3"; x: codeKeypad.dotX[2]; y: codeKeypad.dotY; source: "private_dot_normal.png" }
    Image { id: iamge4; objectName: "iamge4"; x: codeKeypad.dotX[3]; y: codeKeypad.dotY; source: "private_dot_normal.png" }

    DigitalBtnInterface {
        objectName: "keypad"
        type: codeKeypad.keypadType
        color: "transparent"
        width: 658
        height: 256
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: codeKeypad.keypadBelowDots ? iamge1.bottom : undefined
        anchors.topMargin: 10
        anchors.bottom: codeKeypad.keypadBelowDots ? undefined : parent.bottom
        onNumberChanged: codeKeypad.doKey(value)
    }
}
