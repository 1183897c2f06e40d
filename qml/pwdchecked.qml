// The lock pop-up: while the panel's custom lock is on, a bundle page shows
// it before a locked item may be used. The administrator or the system code
// sets the temporary custom unlock of the caller's ItemState (checkedqml);
// the close button clears it. After 10 s the pop-up closes by itself and
// leaves the flag as it was.
//
// The codes come from the caller's store at every comparison; without a
// caller nothing matches and nothing is unlocked. Typed codes are never
// logged.
import QtQuick 2.12
import "support.js" as Support

Item {
    id: pwCheckItem
    objectName: "pwdchecked"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    property var checkedqml: null
    property string adminPassword: ""
    property string systemPassword: ""
    property string password: ""
    property var passWordList: null

    function readCodes() {
        adminPassword = checkedqml ? checkedqml.cfg_GetDefPwd() : ""
        systemPassword = checkedqml ? checkedqml.cfg_GetSystem() : ""
    }

    function clearCode() {
        Support.clearList(passWordList)
        password = ""
    }

    function setUnlock(unlocked) {
        if (checkedqml)
            checkedqml.SetTempCustomUnLock(unlocked)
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
        if (checkedqml && (Support.doCompareFun(password, adminPassword)
                           || Support.doCompareFun(password, systemPassword))) {
            rightCodeWait.restart()
        } else {
            clearCode()
            redrawDots.restart()
        }
    }

    function cleanpage() {
        pwCheckItem.destroy()
    }

    Component.onCompleted: {
        passWordList = new Support.List()
        readCodes()
        autoClose.start()
    }
    Component.onDestruction: {
        autoClose.stop()
        Support.clearList(passWordList)
    }

    Timer {
        id: rightCodeWait
        interval: 250
        repeat: false
        onTriggered: {
            redrawDots.stop()
            pwCheckItem.setUnlock(true)
            pwCheckItem.cleanpage()
        }
    }

    Timer {
        id: redrawDots
        interval: 400
        repeat: false
        onTriggered: Support.updataPassWordFun(pwCheckItem.password)
    }

    Timer {
        id: autoClose
        interval: 10000
        repeat: false
        onTriggered: pwCheckItem.cleanpage()
    }

    MouseArea {
        anchors.fill: parent
    }

    Item {
        x: 0
        y: 349
        width: 720
        height: 391

        Image {
            source: "private_pop_up_windows_bg.png"
        }

        Image {
            x: 200
            y: 29
            source: "private_pop_up_windows_title.png"
        }

        ClickButton {
            objectName: "closeButton"
            x: 621
            y: 0
            width: 100
            height: 100
            nomal_Image: "private_icon_close.png"
            hover_Image: "private_icon_close.png"
            press_Image: "private_icon_close.png"
            onClicked: {
                pwCheckItem.setUnlock(false)
                pwCheckItem.cleanpage()
            }
        }

        Image { id: iamge1; objectName: "iamge1"; x: 256; y: 86; source: "private_dot_normal.png" }
        Image { id: iamge2; objectName: "iamge2"; x: 316; y: 86; source: "private_dot_normal.png" }
        Image { id: iamge3; objectName: "iamge3"; x: 376; y: 86; source: "private_dot_normal.png" }
        Image { id: iamge4; objectName: "iamge4"; x: 436; y: 86; source: "private_dot_normal.png" }

        DigitalBtnInterface {
            objectName: "keypad"
            type: 1
            color: "transparent"
            width: 658
            height: 256
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: iamge1.bottom
            anchors.topMargin: 10
            onNumberChanged: pwCheckItem.doKey(value)
        }
    }
}
