// The date and time page on a wall clock stopped at 2018-05-01 08:05:08
// (Asia/Shanghai), moved by the test while the page is open: its steppers
// tapped where a finger taps them, the day kept within the month, and the
// clock set through the fake date, hwclock and sync only when the steppers
// show another moment than at the opening, to the clock at the closing moved
// on by the steppers' moment less the moment they showed at the opening.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/"
import "qrc:/support.js" as Support
import "TimeSetupTaps.js" as Taps

Item {
    id: root
    width: 720
    height: 720

    Item {
        id: opener
        anchors.fill: parent
        function doCallBackWord(msg) {
        }
    }

    Component {
        id: stepperComponent
        TimeSetCommonPage {
        }
    }

    TestCase {
        id: testCase
        name: "TimeSetupPage"
        when: windowShown

        property var menu: null
        property var page: null

        function initTestCase() {
            KelvaraRig.installFakeProgram("date")
            KelvaraRig.installFakeProgram("hwclock")
            KelvaraRig.installFakeProgram("sync")
        }

        // Opens the page as a user does: menu, basic settings, date and time.
        function init() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = Taps.enterBasicSettings(testCase, opener)
            page = Taps.openPage(testCase, menu)
            // It hangs on the menu, not on the basic settings page.
            compare(page.parent, menu)
            compare(page.commonParam, "timeSetup")
        }

        function cleanup() {
            KelvaraRig.setWallClock("2018-05-01 08:05:08")
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        function clockCalls() {
            return KelvaraRig.fakeProgramCalls("").length
        }

        function shown(stepper) {
            return Taps.shown(testCase, stepper)
        }

        function shownDate() {
            return Taps.shownDate(testCase, page)
        }

        function closePage() {
            Taps.closePage(testCase, menu, page)
        }

        // Closed unchanged and opened again at another moment.
        function reopenAt(moment) {
            KelvaraRig.setWallClock(moment)
            closePage()
            page = Taps.openPage(testCase, menu)
        }

        // The date text of the first clock program started since before.
        function expectClockSet(before, date) {
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            compare(KelvaraRig.fakeProgramCalls("")[before], ["date", "-s", date])
        }

        function test_stepsStartAtTheWallClock() {
            compare(shownDate(), "2018-05-01 08:05:08")
            compare(findChild(page, "day").maxDays, 31)
        }

        function test_changedSecondSetsTheClocksInOrder() {
            var before = clockCalls()
            Taps.step(testCase, page, "second", true)
            compare(shownDate(), "2018-05-01 08:05:09")
            closePage()
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            var calls = KelvaraRig.fakeProgramCalls("")
            compare(calls[before], ["date", "-s", "2018-5-1 8:5:9"])
            compare(calls[before + 1], ["hwclock", "-w"])
            compare(calls[before + 2], ["sync"])
        }

        // Steppers on the moment they showed at the opening, also when the
        // clock ran on across the turn of a day or a year meanwhile.
        function test_closingOnTheSameMomentRunsNothing_data() {
            return [
                { tag: "no step", steps: [] },
                { tag: "a step and back", steps: [["minute", true], ["minute", false]] },
                { tag: "round the year", steps: [["month", true, 12]] },
                { tag: "no step, the clock on 90 s", steps: [], closed: "2018-05-01 08:06:38" },
                { tag: "no step across the day", opened: "2026-12-18 23:59:45", steps: [],
                  closed: "2026-12-19 00:00:15" },
                { tag: "a step and back across the year", opened: "2026-12-31 23:59:45",
                  steps: [["day", false], ["day", true]], closed: "2027-01-01 00:00:15" }
            ]
        }

        function test_closingOnTheSameMomentRunsNothing(data) {
            var opened = data.opened === undefined ? "2018-05-01 08:05:08" : data.opened
            if (data.opened !== undefined)
                reopenAt(data.opened)
            var before = clockCalls()
            Taps.steps(testCase, page, data.steps)
            compare(shownDate(), opened)
            if (data.closed !== undefined)
                KelvaraRig.setWallClock(data.closed)
            closePage()
            // The clock would be set in the background: give it time to show.
            wait(1000)
            compare(clockCalls(), before)
        }

        // The page stays open while the clock runs on 90 s: the clock is set
        // to the steppers' moment and on by those 90 s, whichever steppers
        // were changed.
        function test_timeOpenIsKept_data() {
            return [
                { tag: "day", steps: [["day", true]], date: "2018-5-2 8:6:38" },
                { tag: "month", steps: [["month", false]], date: "2018-4-1 8:6:38" },
                { tag: "hour", steps: [["hour", true]], date: "2018-5-1 9:6:38" },
                { tag: "minute", steps: [["minute", true, 2]], date: "2018-5-1 8:8:38" },
                { tag: "second", steps: [["second", true]], date: "2018-5-1 8:6:39" },
                { tag: "day and hour", steps: [["day", false], ["hour", false]],
                  date: "2018-5-31 7:6:38" }
            ]
        }

        function test_timeOpenIsKept(data) {
            var before = clockCalls()
            Taps.steps(testCase, page, data.steps)
            KelvaraRig.setWallClock("2018-05-01 08:06:38")
            closePage()
            expectClockSet(before, data.date)
        }

        // Opened 15 s before the turn of an hour, a day, a month or a year and
        // closed 15 s after it: the clock is set 30 s past the steppers'
        // moment, with only the time of day, only the date or both changed.
        function test_pageOpenAcrossATurn_data() {
            var hour = { opened: "2026-12-18 08:59:45", closed: "2026-12-18 09:00:15" }
            var day = { opened: "2026-12-18 23:59:45", closed: "2026-12-19 00:00:15" }
            var month = { opened: "2026-11-30 23:59:45", closed: "2026-12-01 00:00:15" }
            var leap = { opened: "2024-01-31 23:59:45", closed: "2024-02-01 00:00:15" }
            var year = { opened: "2026-12-31 23:59:45", closed: "2027-01-01 00:00:15" }
            function row(tag, turn, steps, shown, date) {
                return { tag: tag, opened: turn.opened, closed: turn.closed, steps: steps,
                         shown: shown, date: date }
            }
            return [
                row("hour, time", hour, [["minute", false]], "2026-12-18 08:58:45", "2026-12-18 8:59:15"),
                row("hour, date", hour, [["day", true]], "2026-12-19 08:59:45", "2026-12-19 9:0:15"),
                row("hour, both", hour, [["day", true], ["minute", false]], "2026-12-19 08:58:45",
                    "2026-12-19 8:59:15"),
                row("day, time", day, [["minute", false]], "2026-12-18 23:58:45", "2026-12-18 23:59:15"),
                row("day, date", day, [["day", false]], "2026-12-17 23:59:45", "2026-12-18 0:0:15"),
                row("day, both", day, [["day", false], ["hour", false]], "2026-12-17 22:59:45",
                    "2026-12-17 23:0:15"),
                row("month end, time", month, [["second", true]], "2026-11-30 23:59:46", "2026-12-1 0:0:16"),
                row("month end, date", month, [["month", false]], "2026-10-30 23:59:45", "2026-10-31 0:0:15"),
                row("month end, both", month, [["day", false], ["second", true]], "2026-11-29 23:59:46",
                    "2026-11-30 0:0:16"),
                // The day falls back to the 29th of February with the month.
                row("month end of a leap year, date", leap, [["month", true]], "2024-02-29 23:59:45",
                    "2024-3-1 0:0:15"),
                row("year, time", year, [["hour", false]], "2026-12-31 22:59:45", "2026-12-31 23:0:15"),
                row("year, date", year, [["year", true]], "2027-12-31 23:59:45", "2028-1-1 0:0:15"),
                row("year, both", year, [["month", true], ["minute", false]], "2026-01-31 23:58:45",
                    "2026-1-31 23:59:15")
            ]
        }

        function test_pageOpenAcrossATurn(data) {
            reopenAt(data.opened)
            compare(shownDate(), data.opened)
            var before = clockCalls()
            Taps.steps(testCase, page, data.steps)
            compare(shownDate(), data.shown)
            KelvaraRig.setWallClock(data.closed)
            closePage()
            expectClockSet(before, data.date)
        }

        function test_dayStaysWithinTheMonth_data() {
            return [
                { tag: "March 31 to February 2023", steps: [["year", true, 5], ["month", false, 2],
                  ["day", false, 1], ["month", false, 1]], shown: "2023-02-28", maxDays: 28,
                  date: "2023-2-28 8:5:8" },
                { tag: "March 31 to February 2024", steps: [["year", true, 6], ["month", false, 2],
                  ["day", false, 1], ["month", false, 1]], shown: "2024-02-29", maxDays: 29,
                  date: "2024-2-29 8:5:8" },
                { tag: "February 29 to a year without it", steps: [["year", true, 6], ["month", false, 3],
                  ["day", false, 1], ["year", false, 1]], shown: "2023-02-28", maxDays: 28,
                  date: "2023-2-28 8:5:8" },
                { tag: "the day's wrap follows the month", steps: [["month", true, 1], ["day", false, 1]],
                  shown: "2018-06-30", maxDays: 30, date: "2018-6-30 8:5:8" },
                { tag: "a short month leaves a small day alone", steps: [["month", false, 3]],
                  shown: "2018-02-01", maxDays: 28, date: "2018-2-1 8:5:8" }
            ]
        }

        function test_dayStaysWithinTheMonth(data) {
            var before = clockCalls()
            Taps.steps(testCase, page, data.steps)
            compare(shownDate().substring(0, 10), data.shown)
            compare(findChild(page, "day").maxDays, data.maxDays)
            closePage()
            expectClockSet(before, data.date)
        }

        function test_stepperWrapsAtItsEnds_data() {
            return [
                { tag: "year up carries", name: "year", type: 0, start: "0999", up: true, to: "1000", text: "1000" },
                { tag: "year 9999 up", name: "year", type: 0, start: "9999", up: true, to: "0000", text: "0000" },
                { tag: "year 0000 down", name: "year", type: 0, start: "0000", up: false, to: "9999", text: "9999" },
                { tag: "year down borrows", name: "year", type: 0, start: "2000", up: false, to: "1999", text: "1999" },
                { tag: "month 12 up", name: "month", type: 1, start: "12", up: true, to: "01", text: "1" },
                { tag: "month 01 down", name: "month", type: 1, start: "01", up: false, to: "12", text: "12" },
                { tag: "month 09 up", name: "month", type: 1, start: "09", up: true, to: "10", text: "10" },
                { tag: "day at the month's end up", name: "day", type: 1, maxDays: 30, start: "30", up: true, to: "01", text: "1" },
                { tag: "day 01 down", name: "day", type: 1, maxDays: 30, start: "01", up: false, to: "30", text: "30" },
                { tag: "hour 23 up", name: "hour", type: 1, start: "23", up: true, to: "00", text: "0" },
                { tag: "hour 00 down", name: "hour", type: 1, start: "00", up: false, to: "23", text: "23" },
                { tag: "minute 59 up", name: "minute", type: 1, start: "59", up: true, to: "00", text: "0" },
                { tag: "minute 10 down", name: "minute", type: 1, start: "10", up: false, to: "09", text: "9" },
                { tag: "second 00 down", name: "second", type: 1, start: "00", up: false, to: "59", text: "59" }
            ]
        }

        function test_stepperWrapsAtItsEnds(data) {
            var props = { objectName: data.name, type: data.type }
            if (data.maxDays !== undefined)
                props.maxDays = data.maxDays
            var stepper = createTemporaryObject(stepperComponent, root, props)
            stepper.setDigits(data.start)
            compare(shown(stepper), data.start)
            var changes = 0
            stepper.dataChenged.connect(function () { ++changes })
            mouseClick(stepper, 55, data.up ? 55 : 199)
            compare(shown(stepper), data.to)
            compare(stepper.getSetupValue(), data.text)
            compare(changes, 1)
        }

        function test_stepperDefaultsShow2018() {
            var four = createTemporaryObject(stepperComponent, root, { objectName: "year", type: 0 })
            compare(shown(four), "2018")
            var two = createTemporaryObject(stepperComponent, root, { objectName: "hour", type: 1 })
            compare(shown(two), "01")
            compare(two.getSetupValue(), "1")
        }
    }
}
