// LockButton with a third state, "disable", showing disable_Image.
import QtQuick 2.12

LockButton {
    id: button

    property string disable_Image: ""

    states: State {
        name: "disable"
        PropertyChanges { target: button.face; source: button.disable_Image }
    }

    transitions: [
        ImageChange { from: "nomal"; to: "disable" },
        ImageChange { from: "disable"; to: "nomal" },
        ImageChange { from: "press"; to: "disable" },
        ImageChange { from: "disable"; to: "press" }
    ]
}
