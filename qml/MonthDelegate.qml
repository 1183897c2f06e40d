// The month grid: 42 day cells in six rows of seven, Sunday first. The days
// of the shown month are framed by the last days of the month before and
// the first days of the month after, drawn in grey. Taps select a cell; a
// tap in the first eight or the last sixteen cells also asks the calendar
// to turn to the month the cell belongs to (flag 0 before, 2 after, 1 the
// shown month). The selection stays at its position when the month turns.
import QtQuick 2.12
import "support.js" as Support

Item {
    id: grid

    // The calendar's ItemState, for the lunar texts.
    property var itemState: null
    // The cells in reading order, once all 42 are made.
    property var dayIDList: new Support.List()
    property int selectedIndex: -1

    readonly property string greyColour: "#666666"
    // The last month asked for; drawn as soon as the cells exist.
    property var shownMonth: null

    signal returnCallBack(var flag)

    // nWeek: weekday of the 1st (0 Sunday), nMonthDays: days of the month,
    // nPreMonDays: days of the month before.
    function monthChanged(nWeek, nMonthDays, nPreMonDays, day, month, year) {
        shownMonth = {week: nWeek, days: nMonthDays, preDays: nPreMonDays,
                      day: day, month: month, year: year}
        fill()
    }

    function lunarText(year, month, day) {
        return itemState ? itemState.GetLunarDate(year, month, day) : ""
    }

    // Festivals, solar terms and month names stand out from plain lunar days.
    function lunarColour(text) {
        var first = text.charAt(0)
        return first !== "" && "初十廿三".indexOf(first) >= 0 ? "white" : "#33FFCC"
    }

    function setGrey(cell, status, year, month, day) {
        cell.monthStatus = status
        cell.isCurDate = false
        cell.curDateValue = String(day)
        cell.curDateColor = greyColour
        cell.curLunarValue = lunarText(year, month, day)
        cell.curLunarColor = greyColour
    }

    function fill() {
        if (shownMonth === null || dayIDList.size() !== 42)
            return
        var m = shownMonth
        var first = m.week === 0 ? 7 : m.week
        var prevYear = m.month === 1 ? m.year - 1 : m.year
        var prevMonth = m.month === 1 ? 12 : m.month - 1
        var nextYear = m.month === 12 ? m.year + 1 : m.year
        var nextMonth = m.month === 12 ? 1 : m.month + 1
        var now = new Date()
        var thisMonth = now.getFullYear() === m.year && now.getMonth() + 1 === m.month

        for (var i = 0; i < 42; ++i) {
            var cell = dayIDList.get(i)
            if (i < first) {
                setGrey(cell, 0, prevYear, prevMonth, m.preDays - first + 1 + i)
            } else if (i >= first + m.days) {
                setGrey(cell, 2, nextYear, nextMonth, i - first - m.days + 1)
            } else {
                var d = i - first + 1
                var text = lunarText(m.year, m.month, d)
                var column = i % 7
                cell.monthStatus = 1
                cell.isCurDate = thisMonth && now.getDate() === d
                cell.curDateValue = String(d)
                cell.curDateColor = column === 0 || column === 6 ? "#FF0000" : "white"
                cell.curLunarValue = text
                cell.curLunarColor = lunarColour(text)
            }
        }
    }

    function select(index) {
        selectedIndex = index
        for (var i = 0; i < dayIDList.size(); ++i)
            dayIDList.get(i).isSelect = (i === index)
    }

    function cellTapped(index) {
        if (index < 8 || index >= 26)
            returnCallBack(dayIDList.get(index).monthStatus)
        select(index)
    }

    Grid {
        anchors.fill: parent
        columns: 7

        Repeater {
            id: cells
            model: 42

            DayDelegate {
                objectName: "day_" + index
                width: grid.width / 7
                height: grid.height / 6
                onCallBack: grid.cellTapped(index)
            }

            onItemAdded: {
                if (count !== 42)
                    return
                for (var i = 0; i < 42; ++i) {
                    if (cells.itemAt(i) === null)
                        return
                }
                Support.clearList(grid.dayIDList)
                for (var j = 0; j < 42; ++j)
                    grid.dayIDList.add(cells.itemAt(j))
                grid.fill()
            }
        }
    }
}
