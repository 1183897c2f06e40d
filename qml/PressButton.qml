// Image button that shows the pressed image from its click until the touch
// leaves it or is taken away.
import QtQuick 2.12

ButtonFace {
    id: button

    property int count: 0
    property int curr_index: 0

    signal clicked

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            button.state = "press"
            button.clicked()
        }
        onExited: button.state = "nomal"
        onCanceled: button.state = "nomal"
    }

    transitions: ImageChange { from: "press"; to: "nomal"; duration: 200 }
}
