// Text field for codes and keys. What is typed is always masked; a grey
// hint shows while the field is empty, a prefix before the input once it
// is not.
import QtQuick 2.12

FocusScope {
    id: field

    property string hint: "Enter Password"
    property string prefix: ""
    property int font_size: 18
    property alias text: input.text
    property alias pos: input.cursorPosition
    property alias txtEditor: input
    property alias start: input.selectionStart
    property alias end: input.selectionEnd
    // 1: letter spacing 20, regular weight; otherwise bold, no spacing.
    property real type: 1

    signal accepted

    Text {
        id: hintText
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        verticalAlignment: Text.AlignVCenter
        color: "#707070"
        font.pixelSize: field.font_size
        text: field.hint
        visible: input.length === 0
    }

    Text {
        id: prefixText
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        color: "#33FFCC"
        font.pixelSize: field.font_size
        font.bold: field.type !== 1
        text: field.prefix
        visible: !hintText.visible
    }

    TextInput {
        id: input
        anchors.left: prefixText.right
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        clip: true
        autoScroll: true
        focus: true
        font.pointSize: field.font_size
        font.bold: field.type !== 1
        font.letterSpacing: field.type === 1 ? 20 : 0
        // Not even the last character shows for a moment.
        echoMode: TextInput.Password
        passwordMaskDelay: 0
        onAccepted: field.accepted()
    }
}
