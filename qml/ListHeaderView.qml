// A title bar with a line under it: the title bar of 60 and, 10 below it,
// a separation line 40 narrower than the bar, centred.
import QtQuick 2.12

Item {
    id: bar
    width: 720
    height: 61

    property alias isListNull: header.isListNull

    signal returnCallBack(string msg)

    HeaderView {
        id: header
        objectName: "header"
        x: 0
        y: 0
        width: bar.width
        height: 60
        onReturnCallBack: bar.returnCallBack(msg)
    }

    Image {
        objectName: "separation"
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.height + 10
        width: bar.width - 40
        source: "private_separation.png"
    }
}
