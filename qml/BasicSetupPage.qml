// The basic settings of the administrator menu: the language choice (not
// offered on this panel, its button drawn disabled), the date and time
// page and the pairing QR code page. Both pages open above the menu
// itself, so they close back to this page.
import QtQuick 2.12
import "support.js" as Support

Rectangle {
    id: basicSetupRect
    objectName: "BasicSetupPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg, string source, string pageName)

    function doCallBackWord(msg) {
        console.log("msg = " + msg)
    }

    function openPage(file, param) {
        // Without a menu to hang them on, they open above this page.
        var opener = parentPage !== null ? parentPage : basicSetupRect
        Support.goDoWithParamAndCallbackFun(file, opener, basicSetupRect.doCallBackWord, param)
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
        onClicked: basicSetupRect.destroy()
    }

    Image {
        x: 261
        y: 68
        source: "private_basic_setup_title.png"
    }

    ClickButton {
        objectName: "languageButton"
        x: 155
        y: 219
        width: 480
        height: 100
        nomal_Image: "private_language_choice_disable.png"
        hover_Image: "private_language_choice_disable.png"
        press_Image: "private_language_choice_disable.png"
    }

    ClickButton {
        objectName: "timeSetupButton"
        x: 155
        y: 369
        width: 480
        height: 100
        nomal_Image: "private_timeset_normal.png"
        hover_Image: "private_timeset_focus.png"
        press_Image: "private_timeset_focus.png"
        onClicked: basicSetupRect.openPage("TimeSetupPage.qml", "timeSetup")
    }

    ClickButton {
        objectName: "qrCodeButton"
        x: 155
        y: 519
        width: 480
        height: 100
        nomal_Image: "private_qr_code_normal.png"
        hover_Image: "private_qr_code_focus.png"
        press_Image: "private_qr_code_focus.png"
        onClicked: basicSetupRect.openPage("QRCodePage.qml", "language")
    }
}
