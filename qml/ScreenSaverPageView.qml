// The clock page and the calendar side by side: a swipe moves one page and
// the view always settles on a whole page. It opens on the clock.
import QtQuick 2.12
import QtQml.Models 2.12

Item {
    id: pageView
    objectName: "ScreenSaverPageView"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg)

    ListView {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 250
        clip: true
        currentIndex: 0

        model: ObjectModel {
            ClockPage {
                width: pageView.width
                height: pageView.height
            }
            CalendarView {
                width: pageView.width
                height: pageView.height
            }
        }
    }
}
