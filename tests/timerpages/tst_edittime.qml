// The time and day page of a timer: the steppers, the day buttons over the
// store's week list, and confirm and cancel at the end of the chain from
// the timer list through the device choice page.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/"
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

    Component {
        id: stepperComponent
        EditTimeView {
        }
    }

    TestCase {
        id: testCase
        name: "EditTimePage"
        when: windowShown

        function init() {
            KelvaraRig.removeTimers()
            store.SetCurTimerIndex(-1)
            opener.reports = []
        }

        function cleanup() {
            var pages = ["TimingPage", "ChooseDevicesPage", "EditTimePage", "EditMeetingTimePage"]
            for (var i = 0; i < pages.length; ++i) {
                var open = findChild(opener, pages[i])
                if (open !== null && open.parent === opener)
                    open.destroy()
            }
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        // Day buttons, Monday first.
        readonly property var dayButtons: [[441, 240], [534, 240], [627, 240], [441, 332],
                                           [534, 332], [627, 332], [441, 424]]

        function tapDay(page, day) {
            mouseClick(page, dayButtons[day][0] + 46, dayButtons[day][1] + 46)
        }

        // Hour stepper at (0, 168), minute stepper at (202, 168); each has its
        // up button at the top and its down button 231 below its top.
        function tapStepper(page, minutes, up, times) {
            for (var i = 0; i < times; ++i)
                mouseClick(page, (minutes ? 202 : 0) + 100, 168 + (up ? 80 : 231 + 80))
        }

        function tapConfirm(page) {
            mouseClick(page, 420 + 96, 567 + 50)
        }

        function tapCancel(page) {
            mouseClick(page, 84 + 96, 567 + 50)
        }

        // A weekly timer with one device, and its edit page opened as the
        // device choice page opens it.
        function openEditPage(week, time) {
            var t = store.AddTimer(0, 0, 0, "clock", "2018-12-18", time, week, false)
            store.AddTimerDevice(t, 0, "0x0101", 1, 8, 0)
            store.SetCurTimerIndex(t)
            store.SetWeekList(week)
            opener.open("EditTimePage.qml", time + "&" + week)
            var page = findChild(opener, "EditTimePage")
            verify(page !== null)
            return page
        }

        function test_stepperRunsRound_data() {
            return [
                { tag: "hour 23 up", type: 0, start: 23, up: true, text: "00" },
                { tag: "hour 00 down", type: 0, start: 0, up: false, text: "23" },
                { tag: "hour 19 up", type: 0, start: 19, up: true, text: "20" },
                { tag: "hour 20 down", type: 0, start: 20, up: false, text: "19" },
                { tag: "minute 59 up", type: 1, start: 59, up: true, text: "00" },
                { tag: "minute 00 down", type: 1, start: 0, up: false, text: "59" },
                { tag: "minute 09 up", type: 1, start: 9, up: true, text: "10" },
                { tag: "minute 30 down", type: 1, start: 30, up: false, text: "29" }
            ]
        }

        function test_stepperRunsRound(data) {
            var stepper = createTemporaryObject(stepperComponent, root, {type: data.type})
            stepper.setValue(data.start)
            mouseClick(stepper, 100, data.up ? 80 : 231 + 80)
            compare(stepper.text, data.text)
            compare(Rig.imageName(findChild(stepper, "tensDigit").curr_Image),
                    "private_" + data.text.charAt(0) + ".png")
            compare(Rig.imageName(findChild(stepper, "unitsDigit").curr_Image),
                    "private_" + data.text.charAt(1) + ".png")
            compare(Rig.imageName(findChild(stepper, "unitImage").source),
                    data.type === 0 ? "private_hour.png" : "private_minute.png")
        }

        function test_pageStartsAtTheTimersTimeAndDays() {
            var page = openEditPage("2:6", "17:45")
            compare(findChild(page, "hourStepper").text, "17")
            compare(findChild(page, "minuteStepper").text, "45")
            compare(page.timeStr, "17:45")
            compare(page.weekDayCount, 2)
            var pressed = []
            for (var day = 0; day < 7; ++day)
                pressed.push(findChild(page, "dayButton" + day).state === "press")
            compare(pressed, [false, true, false, false, false, true, false])
        }

        function test_noDayDisablesConfirm() {
            var page = openEditPage("4", "10:00")
            var confirm = findChild(page, "confirmButton")
            compare(confirm.nomal_Image, "private_determine_normal.png")
            tapDay(page, 3)
            compare(page.weekDayCount, 0)
            compare(page.isEnabled, false)
            compare(confirm.nomal_Image, "private_determine_disable.png")
            compare(confirm.press_Image, "private_determine_disable.png")
            tapStepper(page, false, true, 1)
            tapConfirm(page)
            verify(findChild(opener, "EditTimePage") !== null)
            compare(store.GetTimerTime(0), "10:00")
            compare(store.GetTimerWeek(0), "4")
            compare(opener.reports, [])
            // A day again enables it.
            tapDay(page, 6)
            compare(confirm.nomal_Image, "private_determine_normal.png")
            tapConfirm(page)
            compare(store.GetTimerTime(0), "11:00")
            compare(store.GetTimerWeek(0), "7")
            compare(opener.reports, [["7", "11:00"]])
        }

        function test_mondayWednesdayFridayAt0630FromTheList() {
            opener.open("TimingPage.qml", "setTime")
            var list = findChild(opener, "TimingPage")
            mouseClick(list, 554 + 82, 86)
            compare(store.GetTimerTotalCount(), 1)
            verify(Rig.row(findChild(list, "timerList"), 0) !== null)
            mouseClick(list, 300, Rig.timerListTop + 80)
            var chooser = findChild(list, "ChooseDevicesPage")
            verify(chooser !== null)
            verify(Rig.row(findChild(chooser, "devicesView"), 0) !== null)
            mouseClick(chooser, Rig.deviceListLeft + 15 + 63, Rig.deviceListTop + 65)
            mouseClick(chooser, 556 + 82, 86)
            var page = findChild(chooser, "EditTimePage")
            verify(page !== null)
            compare(findChild(page, "hourStepper").text, "08")

            tapDay(page, 1)
            tapDay(page, 3)
            compare(store.GetWeekListStr(), "135")
            tapStepper(page, false, false, 2)
            tapStepper(page, true, false, 30)
            compare(findChild(page, "hourStepper").text + ":" + findChild(page, "minuteStepper").text,
                    "06:30")
            tapConfirm(page)

            compare(store.GetTimerWeek(0), "1:3:5")
            compare(store.GetTimerTime(0), "06:30")
            compare(KelvaraRig.timerActions(0),
                    [{deviceIndex: 0, itemid: "0x0101", status: 1, itemattr: 8, currentState: 0}])
            tryVerify(function () { return findChild(list, "ChooseDevicesPage") === null }, 3000)
            verify(findChild(list, "EditTimePage") === null)
            var row = Rig.row(findChild(list, "timerList"), 0)
            compare(findChild(row, "timeText").text, "06:30")
            compare(row.dayList, "1:3:5")
            compare(Rig.imageName(findChild(findChild(row, "firstMark"), "dayImage").source),
                    "private_monday.png")
            verify(findChild(row, "followMark3").visible)
            verify(findChild(row, "followMark5").visible)
            verify(!findChild(row, "followMark2").visible)
        }

        function test_cancelKeepsTimeAndDaysAndClosesTheChain() {
            opener.open("TimingPage.qml", "setTime")
            var list = findChild(opener, "TimingPage")
            mouseClick(list, 554 + 82, 86)
            verify(Rig.row(findChild(list, "timerList"), 0) !== null)
            mouseClick(list, 300, Rig.timerListTop + 80)
            var chooser = findChild(list, "ChooseDevicesPage")
            verify(Rig.row(findChild(chooser, "devicesView"), 1) !== null)
            mouseClick(chooser, Rig.deviceListLeft + 15 + 63, Rig.deviceListTop + Rig.deviceRowHeight + 65)
            mouseClick(chooser, 556 + 82, 86)
            var page = findChild(chooser, "EditTimePage")
            tapDay(page, 0)
            tapStepper(page, false, true, 3)
            tapCancel(page)
            tryVerify(function () { return findChild(list, "ChooseDevicesPage") === null }, 3000)
            compare(store.GetTimerTime(0), "08:00")
            compare(store.GetTimerWeek(0), "1:2:3:4:5")
            // The devices are those the choice page stored.
            compare(KelvaraRig.timerActions(0),
                    [{deviceIndex: 1, itemid: "0x0201", status: 1, itemattr: 21, currentState: 0}])
            verify(findChild(opener, "TimingPage") !== null)
        }

        function test_returnClosesOnlyTheEditPage() {
            store.AddTimer(0, 0, 0, "clock", "2018-12-18", "08:00", "5", false)
            store.SetCurTimerIndex(0)
            opener.open("ChooseDevicesPage.qml", "08:00&5")
            var chooser = findChild(opener, "ChooseDevicesPage")
            verify(Rig.row(findChild(chooser, "devicesView"), 0) !== null)
            mouseClick(chooser, Rig.deviceListLeft + 15 + 63, Rig.deviceListTop + 65)
            mouseClick(chooser, 556 + 82, 86)
            var page = findChild(chooser, "EditTimePage")
            verify(page !== null)
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(chooser, "EditTimePage") === null }, 3000)
            verify(findChild(opener, "ChooseDevicesPage") !== null)
            compare(opener.reports, [])
        }

        function test_nothingIsWrittenOnceTheIndexNamesNoWeeklyTimer_data() {
            return [
                { tag: "index cleared", index: -1 },
                { tag: "index names a dated timer", index: 1 }
            ]
        }

        function test_nothingIsWrittenOnceTheIndexNamesNoWeeklyTimer(data) {
            var page = openEditPage("1", "08:00")
            store.AddTimer(1, 1, 0, "start_meeting", "2024-02-11", "09:00", "1:2:3:4:5:6:0", true)
            tapStepper(page, false, true, 1)
            tapDay(page, 4)
            store.SetCurTimerIndex(data.index)
            KelvaraRig.expectLogMessage("^timer " + data.index + " is gone")
            tapConfirm(page)
            tryVerify(function () { return findChild(opener, "EditTimePage") === null }, 3000)
            compare(opener.reports, [["", "08:00"]])
            var timers = Rig.timers(store)
            compare(timers[0].time, "08:00")
            compare(timers[0].week, "1")
            compare(timers[1].time, "09:00")
            compare(timers[1].week, "1:2:3:4:5:6:0")
        }

        function test_datedTimerPageWritesItsOwnTimer() {
            var t = store.AddTimer(0, 1, 0, "start_meeting", "2024-02-11", "09:00", "1:2:3:4:5:6:0", true)
            store.SetCurTimerIndex(t)
            store.SetWeekList("6")
            opener.open("EditMeetingTimePage.qml", "")
            var page = findChild(opener, "EditMeetingTimePage")
            verify(page !== null)
            compare(findChild(page, "hourStepper").text, "09")
            tapStepper(page, true, true, 15)
            tapConfirm(page)
            compare(store.GetTimerTime(t), "09:15")
            compare(store.GetTimerWeek(t), "6")
            compare(store.GetTimerType(t), 1)
            compare(opener.reports, [["6", "09:15"]])
        }
    }
}
