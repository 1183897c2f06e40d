// Pages of a visual item model on a horizontal path through the middle of
// the control, the current one centred; pageChanged follows every change of
// the current page. Its row of page dots is kept but not shown.
import QtQuick 2.12
import QtQml.Models 2.12

Rectangle {
    id: control
    clip: true

    property ObjectModel listModel

    signal pageChanged(int page)

    PathView {
        id: view
        anchors.fill: parent
        model: control.listModel
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        highlightRangeMode: PathView.StrictlyEnforceRange
        interactive: true
        flickDeceleration: 500
        focus: true

        path: Path {
            startX: -(control.width * view.count / 2) + control.width / 2
            startY: control.height / 2
            PathLine {
                x: (control.width * view.count / 2) + control.width / 2
                y: control.height / 2
            }
        }

        Keys.onRightPressed: if (!moving) incrementCurrentIndex()
        Keys.onLeftPressed: if (!moving) decrementCurrentIndex()
        onCurrentIndexChanged: control.pageChanged(currentIndex)
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        height: 40
        spacing: 20
        visible: false

        Repeater {
            model: view.count
            Rectangle {
                width: 10
                height: 10
                color: index === view.currentIndex ? "black" : "gray"
            }
        }
    }
}
