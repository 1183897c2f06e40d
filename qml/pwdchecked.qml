// The lock pop-up: while the panel's custom lock is on, a bundle page shows
// it before a locked item may be used. The administrator or the system code
// sets the temporary custom unlock of the caller's ItemState (checkedqml);
// the close button clears it. After 10 s the pop-up closes by itself and
// leaves the flag as it was.
//
// The typing and the comparing are CodeKeypad's, over the caller's store;
// without a caller nothing matches and nothing is unlocked.
import QtQuick 2.12

Item {
    id: pwCheckItem
    objectName: "pwdchecked"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    property var checkedqml: null
    property alias adminPassword: codeEntry.adminPassword
    property alias systemPassword: codeEntry.systemPassword
    property alias password: codeEntry.password
    property alias passWordList: codeEntry.passWordList

    function setUnlock(unlocked) {
        if (checkedqml)
            checkedqml.SetTempCustomUnLock(unlocked)
    }

    function doKey(value) {
        codeEntry.doKey(value)
    }

    function cleanpage() {
        pwCheckItem.destroy()
    }

    Component.onCompleted: autoClose.start()
    Component.onDestruction: autoClose.stop()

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

        CodeKeypad {
            id: codeEntry
            anchors.fill: parent
            store: pwCheckItem.checkedqml
            keypadType: 1
            dotX: [256, 316, 376, 436]
            dotY: 86
            keypadBelowDots: true
            redrawDelay: 400
            onCodeAccepted: {
                pwCheckItem.setUnlock(true)
                pwCheckItem.cleanpage()
            }
        }
    }
}
