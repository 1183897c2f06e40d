// Stands in for a window with pages of its own, shown in a view: each call
// closes its topmost page and answers true while there was one, and records
// whether a page it destroyed was still there when it was called again.
import QtQuick 2.15

Rectangle {
    width: 720
    height: 720

    property int idleCalls: 0
    property int seenAgain: 0
    property var lastClosed: null

    Item { objectName: "page1" }
    Item { objectName: "page2" }
    Item { objectName: "page3" }

    function panelIdle() {
        idleCalls++
        if (children.length === 0)
            return false
        var top = children[children.length - 1]
        if (top === lastClosed)
            seenAgain++
        lastClosed = top
        top.destroy()
        return true
    }
}
