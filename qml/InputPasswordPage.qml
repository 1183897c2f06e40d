// The code entry page: four dots and a keypad. Opened by a bundle page, the
// administrator or the system code opens the administrator menu. In the
// screensaver's code window it serves a meeting card: the meeting's code
// (or either of the two others) closes the window with "hide". The factory
// test code runs the diagnostic command.
//
// The codes are read from the settings store at every comparison, so a code
// changed on the settings page counts at once, also in the code window that
// lives as long as the program. Typed codes are never logged.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Rectangle {
    id: pwRect
    objectName: "InputPasswordPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    property string mCode: ""
    property string adminPassword: ""
    property string systemPassword: ""
    property string testPassword: ""
    property string password: ""
    property var passWordList: null

    signal callBack(string msg)
    signal inputCallBack(string msg)

    ItemState {
        id: itobj
    }

    // Called by the screensaver when a meeting card was tapped.
    function doInputPassWorkFun(key) {
        mCode = key
        clearCode()
        Support.updataPassWordFun(password)
    }

    function readCodes() {
        adminPassword = itobj.cfg_GetDefPwd()
        systemPassword = itobj.cfg_GetSystem()
        testPassword = itobj.cfg_GetTestPwd()
    }

    function clearCode() {
        Support.clearList(passWordList)
        password = ""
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
        if (Support.doCompareFun(password, adminPassword)
                || Support.doCompareFun(password, systemPassword)
                || Support.doCompareFun(password, mCode)) {
            rightCodeWait.restart()
        } else if (Support.doCompareFun(password, testPassword)) {
            itobj.RequestExeCMD()
            clearCode()
            redrawDots.restart()
        } else {
            // The four dots stay a moment before they clear.
            clearCode()
            redrawDots.restart()
        }
    }

    function doCallBackWord(msg) {
        console.log("msg = " + msg)
        pwRect.destroy()
    }

    function doReturn() {
        if (mCode.length === 4)
            inputCallBack("destroy")
        else
            pwRect.destroy()
    }

    Component.onCompleted: {
        passWordList = new Support.List()
        readCodes()
    }
    Component.onDestruction: Support.clearList(passWordList)

    Timer {
        id: rightCodeWait
        interval: 250
        repeat: false
        onTriggered: {
            pwRect.clearCode()
            Support.updataPassWordFun(pwRect.password)
            if (pwRect.mCode !== "") {
                pwRect.mCode = ""
                pwRect.inputCallBack("hide")
            } else {
                Support.goDoWithParamAndCallbackFun("AdminPage.qml", pwRect, pwRect.doCallBackWord, "123")
                redrawDots.stop()
            }
        }
    }

    Timer {
        id: redrawDots
        interval: 200
        repeat: false
        onTriggered: Support.updataPassWordFun(pwRect.password)
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    ClickButton {
        objectName: "returnButton"
        x: 0
        y: 0
        width: 170
        height: 170
        nomal_Image: "private_return_normal.png"
        hover_Image: "private_return_focus.png"
        press_Image: "private_return_focus.png"
        onClicked: pwRect.doReturn()
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        source: "private_input_password.png"
    }

    Image { id: iamge1; objectName: "iamge1"; x: 260; y: 211; source: "private_dot_normal.png" }
    Image { id: iamge2; objectName: "iamge2"; x: 316; y: 211; source: "private_dot_normal.png" }
    Image { id: iamge3; objectName: "iamge3"; x: 376; y: 211; source: "private_dot_normal.png" }
    Image { id: iamge4; objectName: "iamge4"; x: 436; y: 211; source: "private_dot_normal.png" }

    DigitalBtnInterface {
        objectName: "keypad"
        type: 0
        color: "transparent"
        width: 658
        height: 256
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        onNumberChanged: pwRect.doKey(value)
    }
}
