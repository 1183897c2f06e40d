// The key of a chosen network, typed on the on-screen keyboard. The
// keyboard shows while the field has the focus; join hands the key to the
// opener and closes the page. Nothing typed is ever logged.
import QtQuick 2.12

Rectangle {
    id: wiFiPWRect
    objectName: "InputWiFiPasswordPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null
    property bool isPasswordEmpty: true

    signal callBack(string msg)

    state: "inactive"
    states: [
        State {
            name: "active"
            PropertyChanges { target: keyboard; visible: true }
        },
        State {
            name: "inactive"
            PropertyChanges { target: keyboard; visible: false }
        }
    ]

    // Plain lower-case letters are appended at the end, wherever the cursor
    // is; after the first case switch, and for numbers and signs, every key
    // goes in at the cursor.
    function doKeyValue(value) {
        var editor = passwordField.txtEditor
        if (value === keyboard.leftArrow) {
            if (editor.length > 0)
                editor.remove(editor.length - 1, editor.length)
        } else if (value === keyboard.join) {
            wiFiPWRect.state = "inactive"
            passwordField.focus = false
        } else if (value === keyboard.space) {
            editor.insert(editor.cursorPosition, value)
        } else if (keyboard.bChar || !keyboard.bLower || keyboard.bNum) {
            editor.insert(editor.cursorPosition, value)
        } else {
            editor.insert(editor.length, value)
        }
        isPasswordEmpty = passwordField.text.length === 0
    }

    function doJoin() {
        if (passwordField.text.length === 0)
            return
        callBack(passwordField.text)
        wiFiPWRect.destroy()
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        source: "private_enter_password_title.png"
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
        onClicked: wiFiPWRect.destroy()
    }

    ClickButton {
        objectName: "joinButton"
        x: 555
        y: 0
        width: 164
        height: 172
        nomal_Image: wiFiPWRect.isPasswordEmpty ? "private_join_normal.png"
                                                : "private_join_normal_enable.png"
        hover_Image: wiFiPWRect.isPasswordEmpty ? "private_join_normal.png"
                                                : "private_join_focus.png"
        press_Image: hover_Image
        onClicked: wiFiPWRect.doJoin()
    }

    Image {
        x: 14
        y: 154
        source: "private_line_wifi_setting.png"
    }

    Item {
        x: 0
        y: 202
        width: parent.width
        height: 32

        Image {
            x: 115
            anchors.verticalCenter: parent.verticalCenter
            source: "private_wifi.png"
        }

        // Anyone in radio range names a network: the name is never markup.
        Text {
            objectName: "ssidText"
            x: 260
            width: parent.width - x - 14
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.bold: true
            font.pointSize: 30
            font.family: "AdobeHeitiStd Regular"
            color: "white"
            text: wiFiPWRect.commonParam
        }
    }

    Item {
        x: 0
        y: 279
        width: parent.width
        height: 101

        Image {
            id: passwordLabel
            x: 115
            y: 30
            source: "private_password.png"
        }

        Image {
            id: fieldBackground
            anchors.right: parent.right
            anchors.rightMargin: 75
            width: 408
            height: 101
            source: "private_input_bg.png"

            LineInput {
                id: passwordField
                objectName: "passwordField"
                x: 37
                width: 330
                height: 101
                type: 0
                font_size: 30
                onActiveFocusChanged: wiFiPWRect.state = activeFocus ? "active" : "inactive"
                onTextChanged: wiFiPWRect.isPasswordEmpty = text.length === 0
            }
        }
    }

    VirtualKeyboard {
        id: keyboard
        objectName: "keyboard"
        x: 0
        y: 349
        width: 720
        height: 371
        onKeyValueSignal: wiFiPWRect.doKeyValue(value)
    }
}
