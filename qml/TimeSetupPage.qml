// Sets the panel's date and time with six steppers that start at the
// current local time. The steppers say how far the clock is off: at closing
// the clock is moved on by the steppers' moment less the moment they showed
// at the opening, so the time the page stayed open is kept, across the turn
// of an hour, a day or a year as well. Steppers back on the moment they
// showed at the opening leave the clock alone.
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
    // The moment they showed then: the clock at the opening, in whole
    // seconds, as milliseconds since the epoch.
    property double openedAt: 0

    signal callBack(string msg, string source, string pageName)

    ItemState {
        id: itobj
    }

    function steppers() {
        return [year, month, day, hour, minute, second]
    }

    // The clock's offset from UTC at a moment, in milliseconds.
    function offsetAt(ms) {
        return -new Date(ms).getTimezoneOffset() * 60000
    }

    // The moment at which the clock shows these values. Read in the offset
    // that was in force at the opening, so that in the hour that daylight
    // saving time repeats a step of a minute stays a minute; in the other
    // offset when the clock shows that one at the moment (the steppers are
    // on the other side of a change of daylight saving time). A time that
    // the clock skips keeps the opening's offset: an hour stepped into the
    // skipped hour moves the clock on by that hour.
    function momentOf(values) {
        var wall = new Date(0)
        // Whole years: the constructor would read 0..99 as 1900..1999.
        wall.setUTCFullYear(values[0], values[1] - 1, values[2])
        wall.setUTCHours(values[3], values[4], values[5], 0)
        var opened = offsetAt(openedAt)
        var moment = wall.getTime() - opened
        var offset = offsetAt(moment)
        if (offset === opened)
            return moment
        var other = wall.getTime() - offset
        return offsetAt(other) === offset ? other : moment
    }

    // year-month-day hour:minute:second, two-digit values without a leading
    // zero, the year with four digits (more past 9999, which date refuses);
    // empty when the steppers show the moment they showed at the opening.
    function dateText() {
        var values = steppers().map(function (stepper) { return stepper.value })
        var changed = values.some(function (value, i) { return value !== openedValues[i] })
        if (!changed)
            return ""
        var set = new Date(Date.now() + momentOf(values) - openedAt)
        var year = set.getFullYear()
        return (year >= 0 && year < 1000 ? ("000" + year).slice(-4) : "" + year) + "-"
                + (set.getMonth() + 1) + "-" + set.getDate() + " " + set.getHours() + ":"
                + set.getMinutes() + ":" + set.getSeconds()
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
        openedAt = Math.floor(now.getTime() / 1000) * 1000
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
