// The date and time page where daylight saving time begins and ends
// (Europe/Berlin: on 2026-03-29 the clock goes from 02:00 to 03:00, on
// 2026-10-25 from 03:00 back to 02:00). The test moves the wall clock to
// moments given with their UTC offset, since a local time in the repeated
// hour names two moments. Whatever the page was open across, the clock is
// set to the moment the steppers show moved on by the real time the page
// stayed open, never an hour off.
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

    TestCase {
        id: testCase
        name: "TimeSetupDaylightSaving"
        when: windowShown

        property var menu: null
        property var page: null

        function initTestCase() {
            KelvaraRig.installFakeProgram("date")
            KelvaraRig.installFakeProgram("hwclock")
            KelvaraRig.installFakeProgram("sync")
        }

        // The wall clock at a moment such as "2026-10-25T02:59:45+02:00"
        // (libfaketime reads seconds since the epoch here).
        function setClock(moment) {
            var ms = Date.parse(moment)
            verify(!isNaN(ms), moment)
            KelvaraRig.setWallClock(String(ms / 1000))
        }

        function init() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = Taps.enterBasicSettings(testCase, opener)
        }

        function cleanup() {
            setClock("2026-03-28T12:00:00+01:00")
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        function clockCalls() {
            return KelvaraRig.fakeProgramCalls("").length
        }

        function openAt(moment, shown) {
            setClock(moment)
            page = Taps.openPage(testCase, menu)
            compare(Taps.shownDate(testCase, page), shown)
        }

        function test_clockSetAcrossAChange_data() {
            return [
                { tag: "open across the spring change, minute", opened: "2026-03-29T01:59:45+01:00",
                  openShown: "2026-03-29 01:59:45", steps: [["minute", false]],
                  shown: "2026-03-29 01:58:45", closed: "2026-03-29T03:00:15+02:00",
                  date: "2026-3-29 1:59:15" },
                { tag: "open across the autumn change, minute", opened: "2026-10-25T02:59:45+02:00",
                  openShown: "2026-10-25 02:59:45", steps: [["minute", false]],
                  shown: "2026-10-25 02:58:45", closed: "2026-10-25T02:00:15+01:00",
                  date: "2026-10-25 2:59:15" },
                { tag: "open across the spring change, day", opened: "2026-03-29T01:59:45+01:00",
                  openShown: "2026-03-29 01:59:45", steps: [["day", false]],
                  shown: "2026-03-28 01:59:45", closed: "2026-03-29T03:00:15+02:00",
                  date: "2026-3-28 2:0:15" },
                { tag: "day stepped into summer time", opened: "2026-03-28T12:00:00+01:00",
                  openShown: "2026-03-28 12:00:00", steps: [["day", true]],
                  shown: "2026-03-29 12:00:00", closed: "2026-03-28T12:00:30+01:00",
                  date: "2026-3-29 12:0:30" },
                { tag: "day stepped back into summer time", opened: "2026-10-25T12:00:00+01:00",
                  openShown: "2026-10-25 12:00:00", steps: [["day", false]],
                  shown: "2026-10-24 12:00:00", closed: "2026-10-25T12:00:30+01:00",
                  date: "2026-10-24 12:0:30" },
                // 02:30 never shows that day: the hour stepped on is an hour
                // of real time.
                { tag: "hour stepped into the skipped hour", opened: "2026-03-29T01:30:00+01:00",
                  openShown: "2026-03-29 01:30:00", steps: [["hour", true]],
                  shown: "2026-03-29 02:30:00", closed: "2026-03-29T01:30:30+01:00",
                  date: "2026-3-29 3:30:30" },
                // Opened in the first pass of the repeated hour: the moment
                // shown at the opening is that one, not the second pass.
                { tag: "day stepped from the repeated hour", opened: "2026-10-25T02:30:00+02:00",
                  openShown: "2026-10-25 02:30:00", steps: [["day", false]],
                  shown: "2026-10-24 02:30:00", closed: "2026-10-25T02:30:30+02:00",
                  date: "2026-10-24 2:30:30" },
                { tag: "hour stepped out of the repeated hour", opened: "2026-10-25T02:30:00+01:00",
                  openShown: "2026-10-25 02:30:00", steps: [["hour", false]],
                  shown: "2026-10-25 01:30:00", closed: "2026-10-25T02:30:30+01:00",
                  date: "2026-10-25 1:30:30" }
            ]
        }

        function test_clockSetAcrossAChange(data) {
            openAt(data.opened, data.openShown)
            var before = clockCalls()
            Taps.steps(testCase, page, data.steps)
            compare(Taps.shownDate(testCase, page), data.shown)
            setClock(data.closed)
            Taps.closePage(testCase, menu, page)
            tryVerify(function () { return clockCalls() >= before + 3 }, 20000)
            compare(KelvaraRig.fakeProgramCalls("")[before], ["date", "-s", data.date])
        }

        function test_unchangedAcrossAChangeRunsNothing_data() {
            return [
                { tag: "spring", opened: "2026-03-29T01:59:45+01:00", openShown: "2026-03-29 01:59:45",
                  closed: "2026-03-29T03:00:15+02:00" },
                { tag: "autumn", opened: "2026-10-25T02:59:45+02:00", openShown: "2026-10-25 02:59:45",
                  closed: "2026-10-25T02:00:15+01:00" }
            ]
        }

        function test_unchangedAcrossAChangeRunsNothing(data) {
            openAt(data.opened, data.openShown)
            var before = clockCalls()
            Taps.steps(testCase, page, [["hour", true], ["hour", false]])
            setClock(data.closed)
            Taps.closePage(testCase, menu, page)
            // The clock would be set in the background: give it time to show.
            wait(1000)
            compare(clockCalls(), before)
        }
    }
}
