// What timers and meetings can switch: each light off or on, the curtain
// open or closed, the air conditioner on or off (labels short enough for
// the choice box).
//
// The air conditioner goes through its power item, whose state 1 switches
// the unit off and 0 back on with the fan gear and valve it had. The panel
// core keeps one state per item of a device (a later row of the same item
// replaces the earlier one), and a meeting switches on the lights whose
// kept state is 1: so each light's "On" comes last, and the list starts on
// it (currentState 1).
import QtQuick 2.12

ListModel {
    ListElement {
        title: "Hall"; chooseState: 0; currentState: 1
        attributes: [
            ListElement { modelData: "Off"; itemid: "0x0101"; status: 0; attr: 8 },
            ListElement { modelData: "On"; itemid: "0x0101"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Dining"; chooseState: 0; currentState: 1
        attributes: [
            ListElement { modelData: "Off"; itemid: "0x0102"; status: 0; attr: 8 },
            ListElement { modelData: "On"; itemid: "0x0102"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Bedroom"; chooseState: 0; currentState: 1
        attributes: [
            ListElement { modelData: "Off"; itemid: "0x0103"; status: 0; attr: 8 },
            ListElement { modelData: "On"; itemid: "0x0103"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Curtain"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "Open"; itemid: "0x0111"; status: 1; attr: 21 },
            ListElement { modelData: "Close"; itemid: "0x0112"; status: 1; attr: 22 }
        ]
    }
    ListElement {
        title: "Air con"; chooseState: 0; currentState: 1
        attributes: [
            ListElement { modelData: "Off"; itemid: "0x0127"; status: 1; attr: 17 },
            ListElement { modelData: "On"; itemid: "0x0127"; status: 0; attr: 17 }
        ]
    }
}
