// The numeric keypad: two rows of six keys, the digits, a delete key and a
// last key that sends "#" on the code entry keypad (type 0) and "ok" on the
// code setting keypad (type 1). Every key sends its value with
// numberChanged.
import QtQuick 2.12

Rectangle {
    id: keypad
    color: "black"

    property int type: 0
    property string del: "del"
    property string ok: "ok"

    signal numberChanged(string value)

    readonly property bool codeEntry: type === 0
    readonly property real keyWidth: (width - 5 * keyGrid.columnSpacing) / 6
    readonly property real keyHeight: (height - keyGrid.anchors.bottomMargin) / 2

    function digitKey(digit) {
        return { value: digit, normal: "private_" + digit + "_normal.png",
                 focus: "private_" + digit + "_focus.png" }
    }

    Grid {
        id: keyGrid
        anchors.fill: parent
        anchors.bottomMargin: 20
        columns: 6
        rows: 2
        columnSpacing: 10

        Repeater {
            model: [
                keypad.digitKey("1"), keypad.digitKey("2"), keypad.digitKey("3"),
                keypad.digitKey("4"), keypad.digitKey("5"),
                { value: keypad.del, normal: "private_del2_normal.png", focus: "private_del2_focus.png" },
                keypad.digitKey("6"), keypad.digitKey("7"), keypad.digitKey("8"),
                keypad.digitKey("9"), keypad.digitKey("0"),
                keypad.codeEntry
                    ? { value: "#", normal: "private_pound_sign_normal.png", focus: "private_pound_sign_focus.png" }
                    : { value: keypad.ok, normal: "private_ok_normal.png", focus: "private_ok_focus.png" }
            ]

            ClickButton {
                objectName: "key_" + modelData.value
                width: keypad.keyWidth
                height: keypad.keyHeight
                nomal_Image: modelData.normal
                hover_Image: modelData.focus
                press_Image: modelData.focus
                onClicked: keypad.numberChanged(modelData.value)
            }
        }
    }
}
