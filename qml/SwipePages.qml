// Pages side by side that the finger drags; at the end of every movement
// the content snaps to a page: the next or the previous one once it was
// moved more than threshold pixels, else back to the current one.
import QtQuick 2.12

Flickable {
    id: pages
    anchors.fill: parent
    anchors.topMargin: 3

    property int pagenum: 0
    property int pageindex: 0
    property real threshold: 30.0
    property int startX: 360
    property string swipdir: " "
    property bool isswip: false
    property point origin

    signal pageswipe(int index)

    contentWidth: width * pagenum
    contentHeight: height
    boundsBehavior: Flickable.DragAndOvershootBounds
    // A release never throws the pages on: the snap decides where they go.
    flickDeceleration: 0

    function snapTo(index) {
        snap.to = index * width
        snap.restart()
    }

    function changePage(index) {
        pageindex = index
        pageswipe(index)
        snapTo(index)
    }

    function swipeEnd() {
        var edge = pageindex * width
        if (pageindex === 0) {
            if (contentX - edge < threshold)
                snapTo(pageindex)
            else
                changePage(pageindex + 1)
        } else if (pageindex === pagenum - 1) {
            if (contentX > edge - threshold)
                snapTo(pageindex)
            else
                changePage(pageindex - 1)
        } else if (Math.abs(contentX - edge) <= threshold) {
            snapTo(pageindex)
        } else if (contentX > edge + threshold) {
            changePage(pageindex + 1)
        } else {
            changePage(pageindex - 1)
        }
    }

    onMovementStarted: snap.stop()
    onMovementEnded: swipeEnd()
    onWidthChanged: if (!snap.running) contentX = 0
    onHeightChanged: if (!snap.running) contentX = 0

    NumberAnimation {
        id: snap
        target: pages
        property: "contentX"
        duration: 50
        easing.type: Easing.OutCubic
    }
}
