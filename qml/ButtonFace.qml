// The face that the image buttons share: a transparent rectangle whose
// image follows the button's state ("nomal", "hover", "press"), with an
// optional centred text. Each button adds its own touch handling, signals
// and image changes.
import QtQuick 2.12

Rectangle {
    id: button
    width: 50
    height: 30
    color: "transparent"

    property string nomal_Image: ""
    property string hover_Image: ""
    property string press_Image: ""
    property string btText: ""
    // An item attribute that the bundle's pages may set.
    property int itattr: 0
    property bool showsText: true
    property alias face: background

    state: "nomal"

    Image {
        id: background
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
    }

    Text {
        anchors.centerIn: parent
        text: button.btText
        visible: button.showsText && button.btText !== ""
    }

    states: [
        State {
            name: "nomal"
            PropertyChanges { target: background; source: button.nomal_Image }
        },
        State {
            name: "hover"
            PropertyChanges { target: background; source: button.hover_Image }
        },
        State {
            name: "press"
            PropertyChanges { target: background; source: button.press_Image }
        }
    ]
}
