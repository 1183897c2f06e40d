// The lights that timers and meetings can switch, by room.
import QtQuick 2.12

ListModel {
    ListElement {
        title: "Hall"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "Hall light"; itemid: "0x0101"; status: 1; attr: 8 },
            ListElement { modelData: "Dining light"; itemid: "0x0102"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Bedroom"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "Bedroom light"; itemid: "0x0103"; status: 1; attr: 8 }
        ]
    }
}
