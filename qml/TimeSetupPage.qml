// Sets the panel's date and time with six steppers that start at the
// current local time. The clock is set when the page closes, and only when
// a stepper shows another value than it did at the opening. The date and
// the time of day are each taken whole: from the steppers when any of its
// fields was changed, else from the clock at the moment the page closes. So
// a page left open for a while never sets the clock back by that while when
// only the other half was changed, and a page left open across the turn of
// an hour or a day never mixes the steppers' fields with the clock's.
import QtQuick 2.12
import ItemState 1.0

Rectangle {
    id: timeSetupRect
    objectName: "TimeSetupPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null
    // The steppers' values at the opening, year first.
    property var openedValues: []

    signal callBack(string msg, string source, string pageName)

    ItemState {
        id: itobj
    }

    function steppers() {
        return [year, month, day, hour, minute, second]
    }

    // year-month-day hour:minute:second, two-digit values without a leading
    // zero, the year with all four digits; empty when no stepper changed.
    function dateText() {
        var values = steppers().map(function (stepper) { return stepper.value })
        var changed = values.map(function (value, i) { return value !== openedValues[i] })
        var dateChanged = changed[0] || changed[1] || changed[2]
        var timeChanged = changed[3] || changed[4] || changed[5]
        if (!dateChanged && !timeChanged)
            return ""
        var now = new Date()
        if (!dateChanged)
            values.splice(0, 3, now.getFullYear(), now.getMonth() + 1, now.getDate())
        if (!timeChanged)
            values.splice(3, 3, now.getHours(), now.getMinutes(), now.getSeconds())
        return ("000" + values[0]).slice(-4) + "-" + values[1] + "-" + values[2] + " " + values[3]
                + ":" + values[4] + ":" + values[5]
    }

    // After the year or the month moved: the day stays within the month.
    function fitDay() {
        day.maxDays = itobj.GetMonthDays(year.value, month.value)
        if (day.value > day.maxDays)
            day.setValue(day.maxDays)
    }

    function close() {
        var date = dateText()
        if (date !== "") {
            console.log("date = " + date)
            itobj.UpdateSystemDate(date)
        }
        timeSetupRect.destroy()
    }

    Component.onCompleted: {
        var now = new Date()
        year.setDigits(Qt.formatDateTime(now, "yyyy"))
        month.setDigits(Qt.formatDateTime(now, "MM"))
        day.setDigits(Qt.formatDateTime(now, "dd"))
        hour.setDigits(Qt.formatDateTime(now, "hh"))
        minute.setDigits(Qt.formatDateTime(now, "mm"))
        second.setDigits(Qt.formatDateTime(now, "ss"))
        day.maxDays = itobj.GetMonthDays(year.value, month.value)
        openedValues = steppers().map(function (stepper) { return stepper.value })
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
        onClicked: timeSetupRect.close()
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 68
        source: "private_date_and_time_settings_title.png"
    }

    Image { x: 47; y: 263; source: "private_date.png" }

    TimeSetCommonPage {
        id: year
        objectName: "year"
        type: 0
        x: 175
        y: 147
        onDataChenged: timeSetupRect.fitDay()
    }
    Image { x: 302; y: 257; source: "private_year.png" }

    TimeSetCommonPage {
        id: month
        objectName: "month"
        x: 365
        y: 147
        onDataChenged: timeSetupRect.fitDay()
    }
    Image { x: 462; y: 257; source: "private_month.png" }

    TimeSetCommonPage {
        id: day
        objectName: "day"
        x: 547
        y: 147
    }
    Image { x: 644; y: 257; source: "private_day.png" }

    Image { x: 47; y: 547; source: "private_time.png" }

    TimeSetCommonPage {
        id: hour
        objectName: "hour"
        x: 175
        y: 433
    }
    Image { x: 316; y: 538; source: "private_semicolon.png" }

    TimeSetCommonPage {
        id: minute
        objectName: "minute"
        x: 365
        y: 433
    }
    Image { x: 503; y: 538; source: "private_semicolon.png" }

    TimeSetCommonPage {
        id: second
        objectName: "second"
        x: 547
        y: 433
    }
}
