// Sets a new administrator code, typed twice on the page's keypad. The code
// is stored only when both fields hold the same four digits: the code entry
// page compares exactly four, so a shorter code could never be typed there
// again. Any other pair clears the second field and the page stays. Codes
// are masked on screen and never logged.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Rectangle {
    id: passwordInputPage
    objectName: "SetPasswordPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    property string firstPassword: ""
    property string secondPassword: ""
    property var passwordList: null
    property var sencondPasswordList: null

    readonly property int codeLength: 4

    signal callBack(string msg)

    ItemState {
        id: itobj
    }

    function showKeypad(shown) {
        keypadBackground.visible = shown
        keypad.visible = shown
    }

    function firstHasFocus() {
        return firstInput.txtEditor.activeFocus
    }

    function doKey(value) {
        var first = firstHasFocus()
        var field = first ? firstInput : secondInput
        var list = first ? passwordList : sencondPasswordList
        var code = first ? firstPassword : secondPassword
        if (value === "ok") {
            passwordInputPage.forceActiveFocus()
            showKeypad(false)
            return
        }
        if (value === "del") {
            if (code.length === 0)
                return
            code = Support.remove(list, list.size() - 1)
            Support.doOperation(field, "del")
        } else {
            if (code.length >= codeLength)
                return
            code = Support.addList(list, value)
            Support.doOperation(field, value)
        }
        if (first)
            firstPassword = code
        else
            secondPassword = code
    }

    function isCode(code) {
        return /^[0-9]{4}$/.test(code)
    }

    function confirm() {
        if (isCode(firstPassword) && Support.doCompareFun(firstPassword, secondPassword)) {
            itobj.cfg_SetDefPwd(firstPassword)
            passwordInputPage.destroy()
            return
        }
        Support.clearList(sencondPasswordList)
        secondPassword = ""
        secondInput.text = ""
    }

    Component.onCompleted: {
        passwordList = new Support.List()
        sencondPasswordList = new Support.List()
    }
    Component.onDestruction: {
        Support.clearList(passwordList)
        Support.clearList(sencondPasswordList)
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
        onClicked: passwordInputPage.destroy()
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        source: "private_reset_passwords_title.png"
    }

    Item {
        id: firstRow
        y: 201
        width: parent.width
        height: 101

        Image {
            id: firstLabel
            x: 70
            y: 31
            source: "private_password.png"
        }

        Image {
            objectName: "firstFieldBackground"
            anchors.right: parent.right
            anchors.rightMargin: 75
            width: 408
            height: 101
            source: "private_input_bg.png"

            LineInput {
                id: firstInput
                objectName: "firstInput"
                x: 37
                width: 408
                height: 101
                type: 1
                font_size: 0.35 * 101
                onActiveFocusChanged: if (activeFocus) passwordInputPage.showKeypad(true)
            }
        }
    }

    Item {
        id: secondRow
        y: 349
        width: parent.width
        height: 101

        Image {
            id: secondLabel
            x: 70
            y: 10
            source: "private_determine_password.png"
        }

        Image {
            objectName: "secondFieldBackground"
            anchors.right: parent.right
            anchors.rightMargin: 75
            width: 408
            height: 101
            source: "private_input_bg.png"

            LineInput {
                id: secondInput
                objectName: "secondInput"
                x: 37
                width: 408
                height: 101
                type: 1
                font_size: 0.35 * 101
                onActiveFocusChanged: if (activeFocus) passwordInputPage.showKeypad(true)
            }
        }
    }

    ClickButton {
        objectName: "cancelButton"
        x: 84
        y: 537
        width: 192
        height: 100
        nomal_Image: "private_cancel_normal.png"
        hover_Image: "private_cancel_focus.png"
        press_Image: "private_cancel_focus.png"
        onClicked: passwordInputPage.destroy()
    }

    ClickButton {
        objectName: "confirmButton"
        x: 420
        y: 537
        width: 192
        height: 100
        nomal_Image: "private_determine_normal.png"
        hover_Image: "private_determine_focus.png"
        press_Image: "private_determine_focus.png"
        onClicked: passwordInputPage.confirm()
    }

    // Drawn over the buttons while a field is being typed into.
    Rectangle {
        id: keypadBackground
        objectName: "keypadBackground"
        width: 704
        height: 256
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        color: "transparent"
        visible: false

        Image {
            source: "private_keyboard_bg.png"
        }

        // Blocks taps between the keys from the buttons below.
        MouseArea {
            anchors.fill: parent
        }
    }

    // The keys' grid keeps 20 pixels below its keys: 20 below the top of
    // the background, the keys end 8 above the page's bottom.
    DigitalBtnInterface {
        id: keypad
        objectName: "keypad"
        type: 1
        color: "transparent"
        width: 658
        height: 256
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: keypadBackground.top
        anchors.topMargin: 20
        visible: false
        onNumberChanged: passwordInputPage.doKey(value)
    }
}
