// The devices offered to timers in these tests: a light with one state, a
// curtain whose two states switch two items of other kinds, and a light
// whose title is written like markup.
import QtQuick 2.12

ListModel {
    ListElement {
        title: "Hall"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "Hall on"; itemid: "0x0101"; status: 1; attr: 8 }
        ]
    }
    ListElement {
        title: "Curtain"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "Curtain open"; itemid: "0x0201"; status: 1; attr: 21 },
            ListElement { modelData: "Curtain close"; itemid: "0x0202"; status: 0; attr: 22 }
        ]
    }
    ListElement {
        title: "<b>Bed</b>room"; chooseState: 0; currentState: 0
        attributes: [
            ListElement { modelData: "Bedroom on"; itemid: "0x0103"; status: 1; attr: 8 },
            ListElement { modelData: "Bedroom off"; itemid: "0x0103"; status: 0; attr: 8 }
        ]
    }
}
