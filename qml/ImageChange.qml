// A button's image change between two states, shown after a short delay.
import QtQuick 2.12

Transition {
    id: change
    property int duration: 100

    PropertyAnimation {
        property: "source"
        duration: change.duration
    }
}
