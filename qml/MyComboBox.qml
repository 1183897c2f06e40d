// The combo box of a device row: the current state's text in white on a
// transparent box with the drop-down mark at the right. Its pop-up opens
// just below the box, as wide as it and as high as its entries, without
// scrolling; a chosen entry is sent as callBackCom (its index).
//
// The entries' texts come from the bundles: shown as plain text.
import QtQuick 2.12
import QtQuick.Controls 2.12

ComboBox {
    id: combo
    width: 285
    height: 131
    font.pixelSize: 40
    font.bold: true
    textRole: "modelData"
    // The text stands 36 from the left and 20 left of the indicator.
    leftPadding: 36
    rightPadding: 20 + indicator.width
    topPadding: 0
    bottomPadding: 0

    signal callBackCom(int value)

    onActivated: combo.callBackCom(index)

    background: Rectangle {
        color: "transparent"
    }

    contentItem: Text {
        objectName: "currentText"
        text: combo.displayText
        textFormat: Text.PlainText
        font: combo.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Rectangle {
        x: 200
        y: 0
        width: combo.width - 200
        height: combo.height
        color: "transparent"
        Image {
            anchors.centerIn: parent
            source: "private_drop_down_list.png"
        }
    }

    delegate: ItemDelegate {
        id: entry
        objectName: "comboEntry" + index
        width: combo.width
        height: 93
        padding: 0
        highlighted: combo.highlightedIndex === index

        background: Rectangle {
            color: entry.highlighted ? "#33FFCC" : "#3C444C"
        }

        contentItem: Text {
            text: combo.textRole ? (Array.isArray(combo.model) ? modelData[combo.textRole]
                                                               : model[combo.textRole])
                                 : modelData
            textFormat: Text.PlainText
            font: combo.font
            color: entry.highlighted ? "black" : "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        Image {
            anchors.bottom: parent.bottom
            x: 0
            width: combo.width
            source: "private_pop_up_windows_line.png"
        }
    }

    popup: Popup {
        objectName: "comboPopup"
        y: combo.height - 1
        width: combo.width
        implicitHeight: contentItem.implicitHeight + 2 * padding
        padding: 1

        contentItem: ListView {
            clip: true
            interactive: false
            implicitHeight: contentHeight
            model: combo.popup.visible ? combo.delegateModel : null
            currentIndex: combo.highlightedIndex
        }

        background: Rectangle {
            color: "transparent"
        }
    }
}
