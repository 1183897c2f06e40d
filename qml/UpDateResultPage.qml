// The update page's result screen: the background and, centred, the image
// of the update's progress or outcome. A press anywhere hides it.
import QtQuick 2.12

Rectangle {
    id: resultRect
    objectName: "UpDateResultPage"
    width: 720
    height: 720
    color: "transparent"
    visible: false

    property var commonParam: "private_resource_updating.png"
    property var parentPage: null

    signal callBack(string msg, string source, string pageName)

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    Image {
        objectName: "resultImage"
        anchors.centerIn: parent
        source: resultRect.commonParam
    }

    MouseArea {
        anchors.fill: parent
        onPressed: resultRect.visible = false
    }
}
