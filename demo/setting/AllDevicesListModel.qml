// The demo home: three lights and a latched curtain on relay boards 0x11
// and 0x12, and a fan-coil air conditioner on board 0x13 whose room sensor
// reports from bus address 0x31.
import QtQuick 2.12

ListModel {
    ListElement {
        title: "Hall light"; deviceid: 1; location: "Hall"; devicetype: 1
        temperature_type: -1; temperature_addr: ""; datatype: 0; decimallen: 0
        attributes: [
            ListElement { itemid: "0x0101"; gid: ""; attr: 8; privdata: "relay:0x11;index:0x01" }
        ]
    }
    ListElement {
        title: "Dining light"; deviceid: 2; location: "Dining room"; devicetype: 1
        temperature_type: -1; temperature_addr: ""; datatype: 0; decimallen: 0
        attributes: [
            ListElement { itemid: "0x0102"; gid: ""; attr: 8; privdata: "relay:0x11;index:0x02" }
        ]
    }
    ListElement {
        title: "Bedroom light"; deviceid: 3; location: "Bedroom"; devicetype: 1
        temperature_type: -1; temperature_addr: ""; datatype: 0; decimallen: 0
        attributes: [
            ListElement { itemid: "0x0103"; gid: ""; attr: 8; privdata: "relay:0x11;index:0x03" }
        ]
    }
    ListElement {
        title: "Curtain"; deviceid: 4; location: "Living room"; devicetype: 3
        temperature_type: -1; temperature_addr: ""; datatype: 0; decimallen: 0
        attributes: [
            ListElement { itemid: "0x0111"; gid: ""; attr: 21; privdata: "relay:0x12;index:0x01" },
            ListElement { itemid: "0x0112"; gid: ""; attr: 22; privdata: "relay:0x12;index:0x02" },
            ListElement { itemid: "0x0113"; gid: ""; attr: 23; privdata: "relay:0x12;index:0x00" }
        ]
    }
    ListElement {
        title: "Air conditioner"; deviceid: 5; location: "Living room"; devicetype: 2
        temperature_type: 0; temperature_addr: "0x31"; datatype: 1; decimallen: 1
        attributes: [
            ListElement { itemid: "0x0121"; gid: ""; attr: 11; privdata: "relay:0x13;index:0x01" },
            ListElement { itemid: "0x0122"; gid: ""; attr: 12; privdata: "relay:0x13;index:0x02" },
            ListElement { itemid: "0x0123"; gid: ""; attr: 13; privdata: "relay:0x13;index:0x03" },
            ListElement { itemid: "0x0124"; gid: ""; attr: 14; privdata: "relay:0x13;index:0x00" },
            ListElement { itemid: "0x0125"; gid: ""; attr: 15; privdata: "relay:0x13;index:0x04" },
            ListElement { itemid: "0x0126"; gid: ""; attr: 16; privdata: "relay:0x13;index:0x05" },
            ListElement { itemid: "0x0127"; gid: ""; attr: 17; privdata: "relay:0x13;index:0x00" }
        ]
    }
}
