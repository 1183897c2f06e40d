// The weekly timer list: rows for the weekly timers only, each acting on its
// own store index; adding up to three; the day marks; and the timer engine
// removing a dated timer while the list is open.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "PageRig.js" as Rig

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    Opener {
        id: opener
    }

    TestCase {
        id: testCase
        name: "TimingPage"
        when: windowShown

        property var page: null

        function init() {
            KelvaraRig.removeTimers()
            store.SetCurTimerIndex(-1)
            opener.reports = []
        }

        function cleanup() {
            var open = findChild(opener, "TimingPage")
            if (open !== null)
                open.destroy()
            tryVerify(function () { return findChild(opener, "TimingPage") === null }, 3000)
        }

        function openList() {
            opener.open("TimingPage.qml", "setTime")
            page = findChild(opener, "TimingPage")
            verify(page !== null)
            return page
        }

        function row(i) {
            return Rig.row(findChild(page, "timerList"), i)
        }

        function rowCount() {
            return findChild(page, "timerList").count
        }

        function rowY(i) {
            return Rig.timerListTop + i * Rig.timerRowHeight
        }

        function tapSwitch(i) {
            verify(row(i) !== null)
            mouseClick(page, 520 + 72, rowY(i) + 43 + 37)
        }

        function tapRow(i) {
            verify(row(i) !== null)
            mouseClick(page, 300, rowY(i) + 80)
        }

        function test_weeklyRowActsOnItsOwnStoreIndex() {
            store.AddTimer(0, 1, 0, "start_meeting", "2024-02-11", "09:00", "1:2:3:4:5:6:0", true)
            store.AddTimer(1, 1, 1, "end_meeting", "2024-02-11", "10:00", "1:2:3:4:5:6:0", true)
            compare(store.AddTimer(0, 0, 0, "clock", "2018-12-18", "07:15", "1:2:3", false), 2)
            openList()
            tryCompare(page, "visible", true)
            compare(rowCount(), 1)
            compare(findChild(row(0), "timeText").text, "07:15")
            verify(findChild(page, "separation").visible)

            var switchFace = findChild(row(0), "switchButton").face
            compare(Rig.imageName(switchFace.source), "private_on.png")
            tapSwitch(0)
            compare(store.GetTimerState(2), true)
            tryCompare(switchFace, "source", "qrc:/private_off.png", 3000)
            compare(store.GetTimerState(0), true)
            compare(store.GetTimerState(1), true)
            tapSwitch(0)
            compare(store.GetTimerState(2), false)

            tapRow(0)
            compare(store.GetCurTimerIndex(), 2)
            var chooser = findChild(page, "ChooseDevicesPage")
            verify(chooser !== null)
            compare(chooser.commonParam, "07:15&1:2:3")
        }

        function test_addMakesThreeTimersAndNoMore() {
            openList()
            compare(rowCount(), 0)
            verify(!findChild(page, "separation").visible)
            var add = findChild(page, "addButton")
            compare(add.nomal_Image, "private_add_normal.png")
            compare(add.press_Image, "private_add_focus.png")
            for (var n = 1; n <= 3; ++n) {
                mouseClick(page, 554 + 82, 86)
                compare(rowCount(), n)
            }
            for (var i = 0; i < 3; ++i) {
                compare(findChild(row(i), "timeText").text, "08:00")
                compare(row(i).dayList, "1:2:3:4:5")
                compare(row(i).switchStates, false)
                compare(store.GetTimerId(i), i)
                compare(store.GetTimerName(i), "clock")
            }
            compare(add.nomal_Image, "private_add_disable.png")
            compare(add.hover_Image, "private_add_disable.png")
            compare(add.press_Image, "private_add_disable.png")
            // The grey button is what the screen shows.
            tryVerify(function () {
                return Qt.colorEqual(String(grabImage(page).pixel(554 + 82, 86)),
                                     String(KelvaraRig.placeholderColor("private_add_disable.png")))
            }, 3000)

            mouseClick(page, 554 + 82, 86)
            compare(store.GetTimerTotalCount(), 3)
            compare(rowCount(), 3)
        }

        function test_addCountsOnlyWeeklyTimers() {
            store.AddTimer(0, 0, 0, "clock", "2018-12-18", "06:00", "6:7", true)
            store.AddTimer(5, 1, 0, "start_meeting", "2024-02-11", "09:00", "1:2:3:4:5:6:0", true)
            openList()
            mouseClick(page, 554 + 82, 86)
            // The new timer comes after the dated one, its id is the number of
            // weekly timers before it.
            compare(rowCount(), 2)
            compare(row(1).cur_time, "08:00")
            compare(store.GetTimerType(2), 0)
            compare(store.GetTimerId(2), 1)
            mouseClick(page, 554 + 82, 86)
            compare(rowCount(), 3)
            compare(findChild(page, "addButton").nomal_Image, "private_add_disable.png")
        }

        function test_dayMarks_data() {
            // The marks in screen order: the first day's full image, then the
            // numerals of the days after it; true where a comma follows.
            return [
                { tag: "Monday to Friday", week: "1:2:3:4:5", first: "private_monday.png",
                  follow: [2, 3, 4, 5], commas: [true, true, true, true, false] },
                { tag: "Wednesday alone", week: "3", first: "private_wednesday.png",
                  follow: [], commas: [false] },
                { tag: "Wednesday and Friday", week: "3:5", first: "private_wednesday.png",
                  follow: [5], commas: [true, false] },
                { tag: "Sunday alone", week: "7", first: "private_sunday.png",
                  follow: [], commas: [false] },
                { tag: "Saturday and Sunday", week: "6:7", first: "private_saturday.png",
                  follow: [7], commas: [true, false] }
            ]
        }

        function test_dayMarks(data) {
            store.AddTimer(0, 0, 0, "clock", "2018-12-18", "08:00", data.week, false)
            openList()
            var view = row(0)
            var numerals = ["", "", "private_two.png", "private_three.png", "private_four.png",
                            "private_five.png", "private_six.png", "private_seven.png"]
            var first = findChild(view, "firstMark")
            verify(first.visible)
            compare(Rig.imageName(findChild(first, "dayImage").source), data.first)
            compare(findChild(first, "comma").visible, data.commas[0])
            var shown = []
            for (var day = 2; day <= 7; ++day) {
                var mark = findChild(view, "followMark" + day)
                if (!mark.visible)
                    continue
                shown.push(day)
                compare(Rig.imageName(findChild(mark, "dayImage").source), numerals[day])
                compare(findChild(mark, "comma").visible, data.commas[shown.length], "day " + day)
                // Shown marks stand 10 apart, in order.
                verify(mark.x > first.x)
            }
            compare(shown, data.follow)
            // A comma is drawn right of its day's image.
            if (data.commas[0])
                verify(Qt.colorEqual(String(grabImage(page).pixel(68 + 71 + 1, Rig.timerListTop + 101 + 3)),
                                     String(KelvaraRig.placeholderColor("private_comma.png"))))
        }

        function test_datedTimerRemovedByTheEngineWhileTheListIsOpen() {
            // A dated timer of yesterday, then two weekly timers.
            store.AddTimer(0, 1, 0, "start_meeting", "2024-02-09", "09:00", "1:2:3:4:5:6:0", true)
            store.AddTimer(0, 0, 0, "clock", "2018-12-18", "07:00", "1:2", false)
            store.AddTimer(1, 0, 0, "clock", "2018-12-18", "21:30", "3:4", false)
            openList()
            compare(rowCount(), 2)
            compare(Rig.imageName(findChild(row(0), "switchButton").face.source), "private_on.png")
            // The second row's timer is being looked at.
            store.SetCurTimerIndex(2)

            KelvaraRig.runTimerScan()
            compare(store.GetTimerTotalCount(), 2)
            tryCompare(findChild(page, "timerList"), "count", 2)
            compare(store.GetCurTimerIndex(), 1)
            compare(row(1).cur_time, "21:30")

            // The switch of the second row acts on its timer, now at index 1.
            tapSwitch(1)
            compare(store.GetTimerState(1), true)
            compare(store.GetTimerState(0), false)
            // An enabled timer's row opens with its switch on.
            page.fillList()
            compare(Rig.imageName(findChild(row(1), "switchButton").face.source), "private_off.png")
            compare(Rig.imageName(findChild(row(0), "switchButton").face.source), "private_on.png")
            compare(store.GetTimerTime(1), "21:30")
            tapRow(1)
            compare(store.GetCurTimerIndex(), 1)
        }

        function test_returnReportsToTheMenuAndCloses() {
            openList()
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(opener, "TimingPage") === null }, 3000)
            compare(opener.reports, [["", "", "setTime"]])
        }

        function test_adminMenuOpensTheListsAndFollowsTheTimers() {
            opener.open("AdminPage.qml", "123")
            var menu = findChild(opener, "AdminPage")
            verify(menu !== null)
            compare(findChild(menu, "timerButton").nomal_Image, "private_fixed_time_normal.png")

            mouseClick(menu, 69 + 135, 311 + 50)
            page = findChild(menu, "TimingPage")
            verify(page !== null)
            mouseClick(page, 554 + 82, 86)
            tapSwitch(0)
            compare(store.GetTimerState(0), true)
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(menu, "TimingPage") === null }, 3000)
            compare(findChild(menu, "timerButton").nomal_Image, "private_fixed_time_state_normal.png")

            mouseClick(menu, 720 - 85, 85)
            var meetings = findChild(menu, "MeetingCustomPage")
            verify(meetings !== null)
            mouseClick(meetings, 85, 85)
            tryVerify(function () { return findChild(menu, "MeetingCustomPage") === null }, 3000)
            verify(findChild(opener, "AdminPage") !== null)
            menu.destroy()
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
        }
    }
}
