// The time and the days of a weekly timer: two steppers and seven day
// buttons over the store's week list, which the device choice page filled
// with the timer's days. Confirm writes the time and the days into the
// timer; cancel keeps them. Both report to the device choice page, which
// closes with this page; return closes only this page.
//
// The page writes only while the current timer index still names a timer
// of its kind (weekly here): the timer engine removes expired dated timers
// while pages are open, and the index follows such removals.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Item {
    id: editTimePage
    objectName: "EditTimePage"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    // Which timers the page edits: weekly ones, or the others.
    property bool forWeeklyTimer: true

    readonly property int hourTens: hourStepper.hoursTens
    readonly property int hourBits: hourStepper.hoursBits
    readonly property int secondTens: minuteStepper.hoursTens
    readonly property int secondBits: minuteStepper.hoursBits
    property string timeStr: ""
    property string dayListStr: ""
    property bool isEnabled: weekDayCount > 0
    property int weekDayCount: 0

    signal callBack(string dayList, string timeStr)

    ItemState {
        id: itobj
    }

    function namesMyTimer(t) {
        if (t < 0 || t >= itobj.GetTimerTotalCount())
            return false
        return (itobj.GetTimerType(t) === 0) === forWeeklyTimer
    }

    // The steppers start at the timer's time; a time that is not "h:m"
    // within a day leaves them at 00:00.
    function showTime(text) {
        var parts = /^(\d{1,2}):(\d{1,2})$/.exec(text)
        if (parts === null || Number(parts[1]) > 23 || Number(parts[2]) > 59)
            return
        hourStepper.setValue(Number(parts[1]))
        minuteStepper.setValue(Number(parts[2]))
    }

    function dayChanged(day, pressed) {
        itobj.ChangeWeekValue(day, pressed)
        weekDayCount = itobj.GetWeekDayCount()
    }

    function confirm() {
        if (!isEnabled)
            return
        var days = itobj.GetWeekListStr()
        if (days === "")
            return
        var t = itobj.GetCurTimerIndex()
        if (!namesMyTimer(t)) {
            console.log("timer", t, "is gone: its time and days are not changed")
            editTimePage.callBack("", timeStr)
            editTimePage.destroy()
            return
        }
        var time = hourStepper.text + ":" + minuteStepper.text
        itobj.SetTimerTime(t, time)
        var week = days.split("").join(":")
        itobj.SetTimerWeek(t, week)
        editTimePage.callBack(week, time)
        editTimePage.destroy()
    }

    Component.onCompleted: {
        weekDayCount = itobj.GetWeekDayCount()
        var t = itobj.GetCurTimerIndex()
        if (t !== -1) {
            timeStr = itobj.GetTimerTime(t)
            showTime(timeStr)
        }
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    ClickButton {
        objectName: "returnButton"
        x: 0
        y: 0
        width: 170
        height: 170
        nomal_Image: "private_return_normal.png"
        hover_Image: "private_return_focus.png"
        press_Image: "private_return_focus.png"
        onClicked: editTimePage.destroy()
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        source: "private_edit_time.png"
    }

    EditTimeView {
        id: hourStepper
        objectName: "hourStepper"
        x: 0
        y: 168
        type: 0
    }

    EditTimeView {
        id: minuteStepper
        objectName: "minuteStepper"
        x: 202
        y: 168
        type: 1
    }

    Image {
        x: 430
        y: 200
        source: "private_vertical_line.png"
    }

    Image {
        x: 510
        y: 206
        source: "private_repeat_week.png"
    }

    Repeater {
        model: [
            { x: 441, y: 240, normal: "private_one_normal.png", pressed: "private_one_focus.png" },
            { x: 534, y: 240, normal: "private_two_normal.png", pressed: "private_two_focus.png" },
            { x: 627, y: 240, normal: "private_three_normal.png", pressed: "private_three_focus.png" },
            { x: 441, y: 332, normal: "private_four_normal.png", pressed: "private_four_focus.png" },
            { x: 534, y: 332, normal: "private_five_normal.png", pressed: "private_five_focus.png" },
            { x: 627, y: 332, normal: "private_six_normal.png", pressed: "private_six_focus.png" },
            { x: 441, y: 424, normal: "private_seven_normal.png", pressed: "private_seven_focus.png" }
        ]
        OnoffButton {
            objectName: "dayButton" + index
            x: modelData.x
            y: modelData.y
            width: 92
            height: 92
            nomal_Image: modelData.normal
            press_Image: modelData.pressed
            Component.onCompleted: state = itobj.IsWeekExist(index) ? "press" : "nomal"
            onClicked: editTimePage.dayChanged(index, state === "press")
        }
    }

    ClickButton {
        objectName: "cancelButton"
        x: 84
        y: 567
        width: 192
        height: 100
        nomal_Image: "private_cancel_normal.png"
        hover_Image: "private_cancel_focus.png"
        press_Image: "private_cancel_focus.png"
        onClicked: {
            editTimePage.callBack("", editTimePage.timeStr)
            editTimePage.destroy()
        }
    }

    ClickButton {
        objectName: "confirmButton"
        x: 420
        y: 567
        width: 192
        height: 100
        nomal_Image: editTimePage.isEnabled ? "private_determine_normal.png" : "private_determine_disable.png"
        hover_Image: editTimePage.isEnabled ? "private_determine_focus.png" : "private_determine_disable.png"
        press_Image: editTimePage.isEnabled ? "private_determine_focus.png" : "private_determine_disable.png"
        onClicked: editTimePage.confirm()
    }
}
