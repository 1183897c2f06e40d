// What the two sensor views share: digit images, each drawn at its own size
// at its own position, whose files Support.updatecurrtemp and
// updatecurrhumi set from the view's reading. The decimals after the first
// show only when their flag is set.
import QtQuick 2.12
import "support.js" as Support

Rectangle {
    id: view
    color: "transparent"

    property string tens_Image: ""
    property string single_Image: ""
    property string poin_Image: ""
    property string poin_1_Image: ""
    property string poin_2_Image: ""
    property string poin_3_Image: ""
    property string poin_4_Image: ""
    property string degr_Image: ""

    property int tens_x: 0
    property int tens_y: 0
    property int single_x: 0
    property int single_y: 0
    property int poin_x: 0
    property int poin_y: 0
    property int poin_1_x: 0
    property int poin_1_y: 0
    property int poin_2_x: 0
    property int poin_2_y: 0
    property int poin_3_x: 0
    property int poin_3_y: 0
    property int poin_4_x: 0
    property int poin_4_y: 0
    property int degr_x: 0
    property int degr_y: 0

    property bool poin_1_visi: true
    property bool poin_2_visi: false
    property bool poin_3_visi: false
    property bool poin_4_visi: false

    // Where the reading comes from (Support.getCurrTemp, getCurrHumi).
    property int datatype: 1
    property int decimal_len: 1
    property int devtype: 2
    property string devid: ""
    property string itemid: ""
    property int count: 0
    property var imageslist: new Support.List()
    property int itattr: 1

    Image { objectName: "tens"; x: view.tens_x; y: view.tens_y; source: view.tens_Image }
    Image { objectName: "single"; x: view.single_x; y: view.single_y; source: view.single_Image }
    Image { objectName: "poin"; x: view.poin_x; y: view.poin_y; source: view.poin_Image }
    Image {
        objectName: "poin_1"; x: view.poin_1_x; y: view.poin_1_y
        source: view.poin_1_Image; visible: view.poin_1_visi
    }
    Image {
        objectName: "poin_2"; x: view.poin_2_x; y: view.poin_2_y
        source: view.poin_2_Image; visible: view.poin_2_visi
    }
    Image {
        objectName: "poin_3"; x: view.poin_3_x; y: view.poin_3_y
        source: view.poin_3_Image; visible: view.poin_3_visi
    }
    Image {
        objectName: "poin_4"; x: view.poin_4_x; y: view.poin_4_y
        source: view.poin_4_Image; visible: view.poin_4_visi
    }
    Image { objectName: "degr"; x: view.degr_x; y: view.degr_y; source: view.degr_Image }
}
