// The date and time page on a wall clock stopped at 2018-05-01 08:05:08
// (Asia/Shanghai): its steppers tapped where a finger taps them, the day
// kept within the month, and the clock set through the fake date, hwclock
// and sync only when a stepper was changed: the date and the time of day
// each whole, from the steppers when one of its fields was changed, else
// from the clock at the moment the page closes.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/"
import "qrc:/support.js" as Support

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

    // Top-left corners of the steppers (110 x 254: up button 110 high at the
    // top, down button 110 high at the bottom).
    readonly property var steppers: ({
        year: { x: 175, y: 147 }, month: { x: 365, y: 147 }, day: { x: 547, y: 147 },
        hour: { x: 175, y: 433 }, minute: { x: 365, y: 433 }, second: { x: 547, y: 433 }
    })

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
            menu = findChild(opener, "AdminPage")
            mouseClick(findChild(menu, "basicSetupButton"))
            openPage()
            // It hangs on the menu, not on the basic settings page.
            compare(page.parent, menu)
            compare(page.commonParam, "timeSetup")
        }

        // From the basic settings page.
        function openPage() {
            var basic = findChild(menu, "BasicSetupPage")
            verify(basic !== null)
            mouseClick(basic, 395, 419)
            page = findChild(menu, "TimeSetupPage")
            verify(page !== null)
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

        function step(name, up, times) {
            var at = root.steppers[name]
            for (var i = 0; i < (times === undefined ? 1 : times); ++i)
                mouseClick(page, at.x + 55, at.y + (up ? 55 : 199))
        }

        // The digits a stepper shows, read from its digit images.
        function shown(stepper) {
            var names = ["firstDigit", "secondDigit", "thirdDigit", "fourthDigit"]
            var text = ""
            for (var i = 0; i < names.length; ++i) {
                var image = findChild(stepper, names[i])
                if (!image.visible)
                    continue
                var m = String(image.source).match(/private_set_time_(\d)\.png$/)
                text += m ? m[1] : "?"
            }
            return text
        }

        function shownDate() {
            return shown(findChild(page, "year")) + "-" + shown(findChild(page, "month")) + "-"
                    + shown(findChild(page, "day")) + " " + shown(findChild(page, "hour")) + ":"
                    + shown(findChild(page, "minute")) + ":" + shown(findChild(page, "second"))
        }

        function closePage() {
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(menu, "TimeSetupPage") === null }, 3000)
            // Back on the basic settings page.
            verify(findChild(menu, "BasicSetupPage") !== null)
        }

        function test_stepsStartAtTheWallClock() {
            compare(shownDate(), "2018-05-01 08:05:08")
            compare(findChild(page, "day").maxDays, 31)
        }

        function test_changedSecondSetsTheClocksInOrder() {
            var before = clockCalls()
            step("second", true)
            compare(shownDate(), "2018-05-01 08:05:09")
            closePage()
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            var calls = KelvaraRig.fakeProgramCalls("")
            compare(calls[before], ["date", "-s", "2018-5-1 8:5:9"])
            compare(calls[before + 1], ["hwclock", "-w"])
            compare(calls[before + 2], ["sync"])
        }

        function test_closingOnTheSameMomentRunsNothing_data() {
            return [
                { tag: "no step", steps: [] },
                { tag: "a step and back", steps: [["minute", true], ["minute", false]] },
                { tag: "round the year", steps: [["month", true, 12]] }
            ]
        }

        function test_closingOnTheSameMomentRunsNothing(data) {
            var before = clockCalls()
            for (var i = 0; i < data.steps.length; ++i)
                step(data.steps[i][0], data.steps[i][1], data.steps[i][2])
            compare(shownDate(), "2018-05-01 08:05:08")
            closePage()
            // The clock would be set in the background: give it time to show.
            wait(1000)
            compare(clockCalls(), before)
        }

        // The page stays open while the clock runs on 90 s: a changed date
        // keeps the running time of day, a changed time of day is set as the
        // steppers show it.
        function test_halfLeftAloneFollowsTheClock_data() {
            return [
                { tag: "day", steps: [["day", true]], date: "2018-5-2 8:6:38" },
                { tag: "month", steps: [["month", false]], date: "2018-4-1 8:6:38" },
                { tag: "hour", steps: [["hour", true]], date: "2018-5-1 9:5:8" },
                { tag: "minute", steps: [["minute", true, 2]], date: "2018-5-1 8:7:8" },
                { tag: "second", steps: [["second", true]], date: "2018-5-1 8:5:9" },
                { tag: "day and hour", steps: [["day", false], ["hour", false]],
                  date: "2018-5-31 7:5:8" }
            ]
        }

        function test_halfLeftAloneFollowsTheClock(data) {
            var before = clockCalls()
            for (var i = 0; i < data.steps.length; ++i)
                step(data.steps[i][0], data.steps[i][1], data.steps[i][2])
            KelvaraRig.setWallClock("2018-05-01 08:06:38")
            closePage()
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            compare(KelvaraRig.fakeProgramCalls("")[before], ["date", "-s", data.date])
        }

        // Opened just before the turn of an hour or a day, closed just after
        // it: the half that was changed is set as the steppers show it, never
        // mixed with the clock's fields of the next hour or day.
        function test_pageOpenAcrossATurn_data() {
            return [
                { tag: "hour up across the hour", opened: "2018-05-01 08:59:50",
                  steps: [["hour", true]], closed: "2018-05-01 09:00:20", date: "2018-5-1 9:59:50" },
                { tag: "minute down across the hour", opened: "2018-05-01 08:59:50",
                  steps: [["minute", false]], closed: "2018-05-01 09:00:20", date: "2018-5-1 8:58:50" },
                { tag: "day down across the year", opened: "2018-12-31 23:59:50",
                  steps: [["day", false]], closed: "2019-01-01 00:00:20", date: "2018-12-30 0:0:20" },
                { tag: "second up across the day", opened: "2018-12-31 23:59:50",
                  steps: [["second", true]], closed: "2019-01-01 00:00:20", date: "2019-1-1 23:59:51" }
            ]
        }

        function test_pageOpenAcrossATurn(data) {
            // Closed unchanged and opened again at the new moment.
            KelvaraRig.setWallClock(data.opened)
            closePage()
            openPage()
            var before = clockCalls()
            for (var i = 0; i < data.steps.length; ++i)
                step(data.steps[i][0], data.steps[i][1], data.steps[i][2])
            KelvaraRig.setWallClock(data.closed)
            closePage()
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            compare(KelvaraRig.fakeProgramCalls("")[before], ["date", "-s", data.date])
        }

        function test_unchangedPageLeavesARunningClockAlone() {
            var before = clockCalls()
            KelvaraRig.setWallClock("2018-05-01 08:06:38")
            closePage()
            wait(1000)
            compare(clockCalls(), before)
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
            for (var i = 0; i < data.steps.length; ++i)
                step(data.steps[i][0], data.steps[i][1], data.steps[i][2])
            compare(shownDate().substring(0, 10), data.shown)
            compare(findChild(page, "day").maxDays, data.maxDays)
            closePage()
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            compare(KelvaraRig.fakeProgramCalls("")[before], ["date", "-s", data.date])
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
