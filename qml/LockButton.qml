// Image button that stays pressed until its user sets it back to "nomal",
// so that two of them make a pair of radio buttons. pressdelay blocks it
// for a moment after any item was pressed, and keeps items 24 and 25 from
// being pressed one after the other until an item 26 was.
import QtQuick 2.12

ButtonFace {
    id: button

    property bool canpress: true
    property bool lockpress: false

    signal clicked

    function pressdelay(val) {
        canpress = false
        var attr = Number(val)
        if (attr === 26)
            lockpress = false
        else if (attr === 24 && itattr === 25)
            lockpress = true
        else if (attr === 25 && itattr === 24)
            lockpress = true
        // Each press blocks for the whole delay again.
        pressDelayTimer.restart()
    }

    Timer {
        id: pressDelayTimer
        interval: 1200
        repeat: false
        onTriggered: button.canpress = true
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (button.state !== "nomal" || !button.canpress || button.lockpress)
                return
            button.state = "press"
            button.clicked()
        }
    }

    transitions: [
        ImageChange { from: "nomal"; to: "press" },
        ImageChange { from: "press"; to: "nomal" }
    ]
}
