// Humidity display of digit images with its icon; currhumi is the reading
// times 10^decimal_len.
import QtQuick 2.12

DigitalView {
    id: view

    property string icon_Image: ""
    property int icon_x: 0
    property int icon_y: 0
    property bool icon_visi: true
    property int currhumi: 68

    Image {
        objectName: "icon"; x: view.icon_x; y: view.icon_y
        source: view.icon_Image; visible: view.icon_visi
    }
}
