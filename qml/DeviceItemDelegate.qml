// One device of the choice page: the tick box, the device's title and a
// combo box over the device's states. The tick box sends callBack (1 when
// now ticked, else 0, the chosen state); a state chosen on a ticked row
// becomes the row's state and is sent as callBack (1, state). A choice on
// an unticked row is not kept.
//
// Titles and state labels come from the bundles: shown as plain text.
import QtQuick 2.12

Item {
    id: row
    width: 680
    height: 131

    property int chooseBoxState: 0
    property string textName: ""
    property int curState: 0
    property var attributesModel: null

    signal callBack(var cbState, var curIndex)

    Item {
        id: tickArea
        x: 15
        width: 127
        height: row.height

        OnoffButton {
            objectName: "tickBox"
            anchors.centerIn: parent
            width: 128
            height: 128
            nomal_Image: "private_normal.png"
            press_Image: "private_focus.png"
            state: row.chooseBoxState !== 0 ? "press" : "nomal"
            onClicked: {
                row.chooseBoxState = state === "press" ? 1 : 0
                row.callBack(row.chooseBoxState, row.curState)
            }
        }
    }

    Image {
        id: leftLine
        anchors.left: tickArea.right
        anchors.verticalCenter: parent.verticalCenter
        source: "private_vertical_line.png"
    }

    Text {
        objectName: "titleText"
        anchors.left: leftLine.right
        anchors.right: rightLine.left
        height: row.height
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: 40
        font.bold: true
        color: "#FFFFFF"
        text: row.textName
    }

    Image {
        id: rightLine
        anchors.right: combo.left
        anchors.verticalCenter: parent.verticalCenter
        source: "private_vertical_line.png"
    }

    MyComboBox {
        id: combo
        objectName: "stateCombo"
        anchors.right: parent.right
        width: 285
        height: row.height
        model: row.attributesModel
        currentIndex: row.curState
        onCallBackCom: {
            if (row.chooseBoxState !== 0) {
                row.curState = value
                row.callBack(1, value)
            }
            // The box shows the row's state again (the kept or the new one).
            combo.currentIndex = Qt.binding(function () { return row.curState })
        }
    }

    Image {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.width
        source: "private_separation.png"
    }
}
