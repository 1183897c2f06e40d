// The calendar page at a stopped wall clock (Saturday 2024-02-10 08:05:09,
// the lunar new year's day): the month grid with its grey days of the months
// around, lunar texts and colours, today and the selection, navigation with
// the buttons and with taps on the grid, across year ends and out of the
// years the lunar tables know.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    TestCase {
        id: testCase
        name: "CalendarView"
        when: windowShown

        readonly property string grey: "#666666"
        readonly property string cyan: "#33FFCC"
        readonly property string red: "#FF0000"

        SignalSpy { id: returnSpy; signalName: "returnCallBack" }

        property var page: null
        property var calendar: null
        property var grid: null

        function init() {
            page = createTemporaryObject(Qt.createComponent("qrc:/CalendarView.qml"), root)
            verify(page !== null)
            calendar = findChild(page, "calendar")
            grid = findChild(page, "monthGrid")
            verify(calendar !== null && grid !== null)
            tryVerify(function () { return grid.dayIDList.size() === 42 }, 5000)
            returnSpy.target = grid
            returnSpy.clear()
        }

        function child(parentItem, name) {
            var item = findChild(parentItem, name)
            verify(item !== null, name)
            return item
        }

        function cell(i) {
            return child(grid, "day_" + i)
        }

        function label() {
            return child(calendar, "monthLabel").text
        }

        function imageName(item) {
            var s = String(item.source)
            return s.substring(s.lastIndexOf("/") + 1)
        }

        function sameColour(a, b) {
            return Qt.colorEqual(String(a), String(b))
        }

        // The screen near the top left corner of an item (a plain part of a
        // placeholder image).
        function pixelOf(item) {
            var corner = item.mapToItem(root, 3, 3)
            return grabImage(root).pixel(Math.round(corner.x), Math.round(corner.y))
        }

        function tap(name) {
            mouseClick(child(calendar, name))
        }

        // Positive steps turn to the months after, negative to those before.
        function browse(steps) {
            for (var i = 0; i < Math.abs(steps); ++i)
                tap(steps > 0 ? "nextMonth" : "previousMonth")
        }

        // Each check: [cell, day number, lunar text, number colour, lunar
        // colour, month status].
        function verifyCells(checks) {
            for (var i = 0; i < checks.length; ++i) {
                var c = checks[i]
                var item = cell(c[0])
                var where = "cell " + c[0]
                compare(item.curDateValue, c[1], where)
                compare(item.curLunarValue, c[2], where)
                verify(sameColour(item.curDateColor, c[3]), where + " number colour " + item.curDateColor)
                verify(sameColour(item.curLunarColor, c[4]), where + " lunar colour " + item.curLunarColor)
                compare(item.monthStatus, c[5], where)
            }
        }

        function test_monthGrid_data() {
            return [
                {tag: "February 2024, the lunar new year on a Saturday", steps: 0,
                 label: "2024年2月", first: 4, days: 29, today: 13, cells: [
                     [0, "28", "十八", grey, grey, 0], [1, "29", "十九", grey, grey, 0],
                     [2, "30", "二十", grey, grey, 0], [3, "31", "廿一", grey, grey, 0],
                     [4, "1", "廿二", "white", "white", 1],
                     [7, "4", "立春", red, cyan, 1],
                     [12, "9", "三十", "white", "white", 1],
                     [13, "10", "春节", red, cyan, 1],
                     [14, "11", "初二", red, "white", 1],
                     [32, "29", "二十", "white", cyan, 1],
                     [33, "1", "廿一", grey, grey, 2],
                     [37, "5", "惊蛰", grey, grey, 2]]},
                {tag: "September 2024, the 1st a Sunday in the second row", steps: 7,
                 label: "2024年9月", first: 7, days: 30, today: -1, cells: [
                     [0, "25", "廿二", grey, grey, 0], [6, "31", "廿八", grey, grey, 0],
                     [7, "1", "廿九", red, "white", 1],
                     [8, "2", "三十", "white", "white", 1],
                     [9, "3", "八月", "white", cyan, 1],
                     [13, "7", "白露", red, cyan, 1],
                     [16, "10", "教师节", "white", cyan, 1],
                     [23, "17", "中秋节", "white", cyan, 1],
                     [28, "22", "秋分", red, cyan, 1],
                     [37, "1", "国庆节", grey, grey, 2]]},
                {tag: "February 2016, a leap year whose 1st is a Monday", steps: -96,
                 label: "2016年2月", first: 1, days: 29, today: -1, cells: [
                     [0, "31", "廿二", grey, grey, 0],
                     [1, "1", "廿三", "white", "white", 1],
                     [8, "8", "春节", "white", cyan, 1],
                     [29, "29", "廿二", "white", "white", 1],
                     [30, "1", "廿三", grey, grey, 2]]},
                {tag: "December 2023, across the year end backwards", steps: -2,
                 label: "2023年12月", first: 5, days: 31, today: -1, cells: [
                     [0, "26", "十四", grey, grey, 0], [4, "30", "十八", grey, grey, 0],
                     [28, "24", "圣诞节", red, cyan, 1],
                     [36, "1", "元旦", grey, grey, 2],
                     // The 6th is minor cold in 2024, not in 2023.
                     [41, "6", "小寒", grey, grey, 2]]},
                {tag: "January 2025, across the year end forwards", steps: 11,
                 label: "2025年1月", first: 3, days: 31, today: -1, cells: [
                     [0, "29", "廿九", grey, grey, 0], [1, "30", "三十", grey, grey, 0],
                     [2, "31", "腊月", grey, grey, 0],
                     [3, "1", "元旦", "white", cyan, 1]]}
            ]
        }

        function test_monthGrid(data) {
            browse(data.steps)
            compare(label(), data.label)
            verifyCells(data.cells)
            for (var i = 0; i < 42; ++i) {
                var item = cell(i)
                var status = i < data.first ? 0 : (i < data.first + data.days ? 1 : 2)
                compare(item.monthStatus, status, "cell " + i)
                if (status === 1)
                    compare(item.curDateValue, String(i - data.first + 1), "cell " + i)
                compare(item.isCurDate, i === data.today, "today at cell " + i)
                verify(!item.isSelect)
            }
        }

        function test_todayAndSelectionAreDrawn() {
            var today = cell(13)
            var mark = child(today, "todayMark")
            verify(mark.visible)
            verify(!child(today, "selectMark").visible)
            verify(!child(cell(12), "todayMark").visible)
            verify(sameColour(pixelOf(mark), KelvaraRig.placeholderColor("private_today.png")),
                   "today's mark")

            mouseClick(cell(20))
            verify(cell(20).isSelect)
            var selected = child(cell(20), "selectMark")
            verify(selected.visible)
            verify(sameColour(pixelOf(selected), KelvaraRig.placeholderColor("private_the_same_day.png")),
                   "selection mark")
        }

        function test_gridTaps_data() {
            return [
                {tag: "grey day of the month before", cell: 0, flag: 0, label: "2024年1月"},
                {tag: "shown month in the first row", cell: 5, flag: 1, label: "2024年2月"},
                {tag: "eighth cell", cell: 7, flag: 1, label: "2024年2月"},
                {tag: "ninth cell", cell: 8, flag: -1, label: "2024年2月"},
                {tag: "26th cell", cell: 25, flag: -1, label: "2024年2月"},
                {tag: "27th cell", cell: 26, flag: 1, label: "2024年2月"},
                {tag: "grey day of the month after", cell: 40, flag: 2, label: "2024年3月"}
            ]
        }

        function test_gridTaps(data) {
            // An earlier selection in the middle of the grid, which sends nothing.
            mouseClick(cell(10))
            verify(cell(10).isSelect)
            compare(returnSpy.count, 0)
            mouseClick(cell(data.cell))
            if (data.flag < 0) {
                compare(returnSpy.count, 0)
            } else {
                compare(returnSpy.count, 1)
                compare(returnSpy.signalArguments[0][0], data.flag)
            }
            compare(label(), data.label)
            // The cell at the tapped position is the only one selected, in
            // whatever month is shown now.
            for (var i = 0; i < 42; ++i)
                compare(cell(i).isSelect, i === data.cell, "selection at cell " + i)
        }

        function test_buttonsFollowTheLabelAndBackToToday() {
            browse(-2)
            compare(label(), "2023年12月")
            compare(calendar.m_nYear, 2023)
            compare(calendar.m_nMonth, 12)
            browse(1)
            compare(label(), "2024年1月")
            browse(12)
            compare(label(), "2025年1月")
            tap("backToToday")
            compare(label(), "2024年2月")
            verify(cell(13).isCurDate)
            compare(cell(13).curLunarValue, "春节")
        }

        // Months whose days lie outside the lunar tables show no lunar texts;
        // the days inside still show theirs.
        function test_browsingOutOfTheLunarTables() {
            browse(202)
            compare(label(), "2040年12月")
            verify(cell(1).curLunarValue !== "", "a day of December 2040")
            browse(1)
            compare(label(), "2041年1月")
            var first = store.GetWeekDay(2041, 1)
            first = first === 0 ? 7 : first
            for (var i = first; i < first + 31; ++i)
                compare(cell(i).curLunarValue, "", "cell " + i)
            verify(cell(0).curLunarValue !== "", "31 December 2040 is in the tables")
            browse(30)
            compare(label(), "2043年7月")
            for (i = 0; i < 42; ++i)
                compare(cell(i).curLunarValue, "", "cell " + i)

            tap("backToToday")
            browse(-(12 * 56 + 1))
            compare(label(), "1968年1月")
            // Monday 1 January 1968: the lunar year starts on the 30th.
            compare(cell(29).curDateValue, "29")
            compare(cell(29).curLunarValue, "")
            compare(cell(30).curDateValue, "30")
            compare(cell(30).curLunarValue, "春节")
            browse(-1)
            compare(label(), "1967年12月")
            for (i = 0; i < 42; ++i)
                compare(cell(i).curLunarValue, "", "cell " + i)
        }

        function test_pageShowsTheTimeAndTheDate() {
            compare(imageName(child(page, "hourh")), "private_tt_0.png")
            compare(imageName(child(page, "hourl")), "private_tt_8.png")
            compare(imageName(child(page, "minh")), "private_tt_0.png")
            compare(imageName(child(page, "minl")), "private_tt_5.png")
            compare(child(page, "dateText").text, "2024-02-10 Saturday")
            compare(calendar.y, 138)
            compare(calendar.height, 582)
            compare(label(), "2024年2月")
            compare(calendar.m_nDay, 10)

            var weekdays = ["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"]
            var colours = ["#FF0000", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#CC0000"]
            for (var i = 0; i < 7; ++i) {
                var name = child(calendar, "weekday_" + i)
                compare(name.text, weekdays[i])
                verify(sameColour(name.color, colours[i]), weekdays[i])
            }
        }
    }
}
