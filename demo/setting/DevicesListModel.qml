// The lights that timers and meetings can switch: one row a light, whose
// one state switches it on (a label short enough for the choice box).
import QtQuick 2.12

ListModel {
    ListElement {
        title: "Hall"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "On"; itemid: "0x0101"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Dining"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "On"; itemid: "0x0102"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Bedroom"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "On"; itemid: "0x0103"; status: 1; attr: 8 }
        ]
    }
}
