// The two scenes exclude each other: starting one shows the other off.
import QtQuick 2.12

ListModel {
    ListElement {
        gid: "scenes"; gname: "Scenes"; gtype: 1
        attributes: [
            ListElement { itemid: "0x0131"; rtypr: 0; rctrl: 0 },
            ListElement { itemid: "0x0132"; rtypr: 0; rctrl: 0 }
        ]
    }
}
