// One day mark of a timer row: the day's image at its own size and, right
// of it, a comma when another day follows.
import QtQuick 2.12

Item {
    id: mark
    height: 28
    implicitWidth: dayImage.implicitWidth + (comma.visible ? comma.implicitWidth : 0)
    implicitHeight: 28

    property string weekSource: ""
    property bool isShowComma: false

    Image {
        id: dayImage
        objectName: "dayImage"
        x: 0
        y: 0
        source: mark.weekSource
    }

    Image {
        id: comma
        objectName: "comma"
        x: dayImage.implicitWidth
        y: 0
        visible: mark.isShowComma
        source: "private_comma.png"
    }
}
