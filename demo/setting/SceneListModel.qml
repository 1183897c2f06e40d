// Two scenes of one exclusive group: "Evening" (hall and dining lights on,
// the curtain closes; in winter the heating comes on as well) and "All off",
// which ends in the bus-wide all-off step.
import QtQuick 2.12

ListModel {
    ListElement {
        name: "Evening"; itemid: "0x0131"; gid: "scenes"; season: 1; index: "0"
        attributes: [
            ListElement { deviceid: 1; action: "on"; delay: 100 },
            ListElement { deviceid: 2; action: "on"; delay: 100 },
            ListElement { deviceid: 4; action: "close"; delay: 100 }
        ]
    }
    ListElement {
        name: "Evening"; itemid: "0x0131"; gid: "scenes"; season: 2; index: "1"
        attributes: [
            ListElement { deviceid: 1; action: "on"; delay: 100 },
            ListElement { deviceid: 2; action: "on"; delay: 100 },
            ListElement { deviceid: 4; action: "close"; delay: 100 },
            ListElement { deviceid: 5; action: "heat"; delay: 100 }
        ]
    }
    ListElement {
        name: "All off"; itemid: "0x0132"; gid: "scenes"; season: 1; index: "2"
        attributes: [
            ListElement { deviceid: 255; action: "off"; delay: 200 }
        ]
    }
}
