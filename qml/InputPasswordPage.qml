// The code entry page: four dots and a keypad. Opened by a bundle page, the
// administrator or the system code opens the administrator menu. In the
// screensaver's code window it serves a meeting card: the meeting's code
// (or either of the two others) closes the window with "hide". The factory
// test code runs the diagnostic command.
//
// The typing and the comparing are CodeKeypad's, over this page's own
// ItemState, with the meeting code as its extra code.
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
    property alias adminPassword: codeEntry.adminPassword
    property alias systemPassword: codeEntry.systemPassword
    property alias testPassword: codeEntry.testPassword
    property alias password: codeEntry.password
    property alias passWordList: codeEntry.passWordList

    signal callBack(string msg)
    signal inputCallBack(string msg)

    ItemState {
        id: itobj
    }

    // Called by the screensaver when a meeting card was tapped.
    function doInputPassWorkFun(key) {
        mCode = key
        codeEntry.clear()
    }

    function doKey(value) {
        codeEntry.doKey(value)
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

    CodeKeypad {
        id: codeEntry
        anchors.fill: parent
        store: itobj
        extraCode: pwRect.mCode
        withTestCode: true
        keypadType: 0
        dotX: [260, 316, 376, 436]
        dotY: 211
        redrawDelay: 200
        onTestCodeTyped: itobj.RequestExeCMD()
        onCodeAccepted: {
            if (pwRect.mCode !== "") {
                pwRect.mCode = ""
                pwRect.inputCallBack("hide")
            } else {
                Support.goDoWithParamAndCallbackFun("AdminPage.qml", pwRect, pwRect.doCallBackWord, "123")
            }
        }
    }
}
