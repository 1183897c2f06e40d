// The calendar page: the time in large digit images, today's date and
// weekday, and the calendar under them. The time follows the clock; the
// date is written once, when the page opens. The time runs only while the
// page's window is shown, and is brought up to date as it shows again.
import QtQuick 2.12
import QtQuick.Window 2.2
import "support.js" as Support

Item {
    id: calendarView
    objectName: "CalendarView"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg)

    readonly property bool ticking: Window.visibility !== Window.Hidden
    onTickingChanged: {
        if (ticking)
            showTime()
    }

    function showTime() {
        Support.setCurTime(Qt.formatTime(new Date(), "hh:mm"))
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    Image { id: hourh; objectName: "hourh"; x: 43; y: 35 }
    Image { id: hourl; objectName: "hourl"; x: 105; y: 35 }
    Image { x: 167; y: 35; source: "private_colon_1.png" }
    Image { id: minh; objectName: "minh"; x: 189; y: 35 }
    Image { id: minl; objectName: "minl"; x: 251; y: 35 }

    Text {
        id: dateText
        objectName: "dateText"
        x: 400
        y: 35
        // The longest weekday names would run off the page at full size.
        width: calendarView.width - x - 10
        height: 88
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 16
        font.pixelSize: 30
        font.bold: true
        color: "white"
    }

    MyCalendar {
        objectName: "calendar"
        y: 138
        width: calendarView.width
        height: calendarView.height - 138
    }

    Timer {
        interval: 500
        running: calendarView.ticking
        repeat: true
        onTriggered: calendarView.showTime()
    }

    Component.onCompleted: {
        showTime()
        dateText.text = Support.currentDateTime()
    }
}
