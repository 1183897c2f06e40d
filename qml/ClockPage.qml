// The screensaver's clock window: the analog clock, the time in digit
// images, the date with the weekday and the lunar month and day. While a
// meeting is booked the first meeting's card takes the clock's place, and a
// tap on it hands the meeting's code to the screensaver, which asks for it.
//
// The page refreshes itself every 500 ms (the timer engine removes meetings
// behind its back) and when its own ItemState books a meeting. It refreshes
// and draws only while it can be seen: not while its window is hidden, nor
// while the backlight is off; the moment it can be seen again it shows the
// present.
import QtQuick 2.12
import QtQuick.Window 2.2
import ItemState 1.0

Item {
    id: clockRect
    objectName: "ClockPage"
    x: 0
    y: 0
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    property bool isShowMeeting: false
    property string theme: "XXXX"
    property string date: "2018-00-01"
    property string startTime: "00:00"
    property string endTime: "00:00"
    property string code: ""

    // The screensaver switches this with the backlight.
    property bool backlightOn: true
    readonly property bool ticking: backlightOn && Window.visibility !== Window.Hidden
    onTickingChanged: {
        if (ticking)
            refresh()
    }

    signal qmlSignal(string msg)
    signal callBack(string msg)

    // The screensaver asks whether the card is shown; the key is not read.
    // It asks as it wakes, before the page ticks again: the answer is the
    // meeting list's of now.
    function getShowAttrFunction(key) {
        refresh()
        return isShowMeeting
    }

    function weekdayText(shortName) {
        var names = {"Mon": "周一", "Tue": "周二", "Wed": "周三", "Thu": "周四",
                     "Fri": "周五", "Sat": "周六", "Sun": "周日"}
        return names.hasOwnProperty(shortName) ? names[shortName] : shortName
    }

    function refresh() {
        isShowMeeting = itobj.GetMeetingCount() > 0
        if (isShowMeeting) {
            theme = itobj.GetMeetingTheme(0)
            date = itobj.GetMeetingDate(0)
            startTime = itobj.GetMeetingStartTime(0)
            endTime = itobj.GetMeetingEndTime(0)
            code = itobj.GetMeetingCode(0)
        }

        var now = new Date()
        var hm = Qt.formatTime(now, "hh:mm")
        hourTens.source = "private_t_" + hm.charAt(0) + ".png"
        hourUnits.source = "private_t_" + hm.charAt(1) + ".png"
        minuteTens.source = "private_t_" + hm.charAt(3) + ".png"
        minuteUnits.source = "private_t_" + hm.charAt(4) + ".png"

        // The weekday and the lunar date change with the date alone.
        var ymd = Qt.formatDate(now, "yyyy-MM-dd")
        if (ymd === dateText.text)
            return
        dateText.text = ymd
        var parts = ymd.split("-")
        lunarText.text = weekdayText(Qt.formatDate(now, "ddd")) + " "
                + itobj.GetLunarMonAndDay(Number(parts[0]), Number(parts[1]), Number(parts[2]))
    }

    ItemState {
        id: itobj
        onUpDataMeetingListSignal: {
            console.log(" ===== updataMeetingList ===== ")
            clockRect.refresh()
        }
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    ClockRect {
        id: analogClock
        objectName: "analogClock"
        x: 78
        y: 38
        width: 562
        height: 562
        visible: !clockRect.isShowMeeting
        ticking: clockRect.ticking && visible
    }

    MeetingRect {
        id: meetingCard
        objectName: "meetingCard"
        x: 78
        y: 38
        width: 562
        height: 562
        visible: clockRect.isShowMeeting
        mTheme: clockRect.theme
        mDate: clockRect.date
        mStartTime: clockRect.startTime
        mEndTime: clockRect.endTime
        onClickedCallBack: clockRect.qmlSignal(clockRect.code)
    }

    Image { id: hourTens; objectName: "hourTens"; x: 497; y: 600 }
    Image { id: hourUnits; objectName: "hourUnits"; x: 537; y: 600 }
    Image { x: 577; y: 600; source: "private_colon.png" }
    Image { id: minuteTens; objectName: "minuteTens"; x: 600; y: 600 }
    Image { id: minuteUnits; objectName: "minuteUnits"; x: 640; y: 600 }

    Image {
        x: 495
        y: 662
        source: "private_line.png"
    }

    Text {
        id: dateText
        objectName: "dateText"
        y: 677
        anchors.right: lunarText.left
        anchors.rightMargin: 10
        font.pixelSize: 20
        font.bold: true
        color: "#FFFFFF"
    }

    Text {
        id: lunarText
        objectName: "lunarText"
        x: 544
        y: 675
        font.pixelSize: 20
        font.bold: true
        color: "#FFFFFF"
    }

    Timer {
        interval: 500
        running: clockRect.ticking
        repeat: true
        onTriggered: clockRect.refresh()
    }

    Component.onCompleted: refresh()
}
