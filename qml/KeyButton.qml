// A keyboard key: behaves as ClickButton and sends its own btText, which it
// does not draw (the key's images carry the label).
import QtQuick 2.12

ButtonFace {
    id: button
    showsText: false

    signal clicked(string btText)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: button.state = "press"
        onExited: button.state = "nomal"
        onClicked: {
            button.state = "press"
            button.clicked(button.btText)
        }
    }

    transitions: [
        ImageChange { from: "nomal"; to: "hover" },
        ImageChange { from: "hover"; to: "press" },
        ImageChange { from: "press"; to: "nomal" },
        ImageChange { from: "press"; to: "hover" }
    ]
}
