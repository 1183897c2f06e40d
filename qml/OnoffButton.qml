// Two-state image button: every click flips it between "nomal" and
// "press"; the clicked handler already sees the new state.
import QtQuick 2.12

ButtonFace {
    id: button

    signal clicked

    MouseArea {
        anchors.fill: parent
        onClicked: {
            button.state = button.state === "press" ? "nomal" : "press"
            button.clicked()
        }
    }

    transitions: [
        ImageChange { from: "nomal"; to: "press" },
        ImageChange { from: "press"; to: "nomal" }
    ]
}
