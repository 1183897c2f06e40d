// Image button: a touch that enters shows the pressed image and leaving
// shows the normal one again; a click shows the pressed image, then sends
// clicked.
import QtQuick 2.12

ButtonFace {
    id: button

    signal clicked

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: button.state = "press"
        onExited: button.state = "nomal"
        onClicked: {
            button.state = "press"
            button.clicked()
        }
    }

    transitions: [
        ImageChange { from: "nomal"; to: "hover" },
        ImageChange { from: "hover"; to: "press" },
        ImageChange { from: "press"; to: "nomal" },
        ImageChange { from: "press"; to: "hover" }
    ]
}
