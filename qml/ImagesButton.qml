// A digit display of the bundle's pages: shows curr_Image, the entry
// curr_index of imageslist, stepped by Support.pressinc and pressdec. It
// takes no touches itself.
import QtQuick 2.12
import "support.js" as Support

Rectangle {
    id: display
    width: 50
    height: 30
    color: "transparent"

    property string curr_Image: ""
    property int count: 0
    property int curr_index: 0
    property var imageslist: new Support.List()
    property int itattr: 1

    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        source: display.curr_Image
    }
}
