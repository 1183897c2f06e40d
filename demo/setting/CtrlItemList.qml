// The items of the demo's main page (page 1) and the states they start in.
import QtQuick 2.12

ListModel {
    ListElement { pageid: 1; itemid: "0x0101"; itemstatus: 0; itemattr: 8 }
    ListElement { pageid: 1; itemid: "0x0102"; itemstatus: 0; itemattr: 8 }
    ListElement { pageid: 1; itemid: "0x0103"; itemstatus: 0; itemattr: 8 }
    ListElement { pageid: 1; itemid: "0x0111"; itemstatus: 0; itemattr: 21 }
    ListElement { pageid: 1; itemid: "0x0112"; itemstatus: 0; itemattr: 22 }
    ListElement { pageid: 1; itemid: "0x0113"; itemstatus: 0; itemattr: 23 }
    ListElement { pageid: 1; itemid: "0x0121"; itemstatus: 0; itemattr: 11 }
    ListElement { pageid: 1; itemid: "0x0122"; itemstatus: 0; itemattr: 12 }
    ListElement { pageid: 1; itemid: "0x0123"; itemstatus: 0; itemattr: 13 }
    ListElement { pageid: 1; itemid: "0x0124"; itemstatus: 0; itemattr: 14 }
    ListElement { pageid: 1; itemid: "0x0125"; itemstatus: 0; itemattr: 15 }
    ListElement { pageid: 1; itemid: "0x0126"; itemstatus: 0; itemattr: 16 }
    ListElement { pageid: 1; itemid: "0x0127"; itemstatus: 0; itemattr: 17 }
    ListElement { pageid: 1; itemid: "0x0131"; itemstatus: 0; itemattr: 8 }
    ListElement { pageid: 1; itemid: "0x0132"; itemstatus: 0; itemattr: 8 }
}
