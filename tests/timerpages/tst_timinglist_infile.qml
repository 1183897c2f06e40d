// The weekly timer list over a settings file that keeps its timers in a
// section, in a wrapper of their own and under the root, beside a dated
// timer of a file from before dates: every weekly timer has its row, in the
// file's order, and the dated one is listed in the store but has no row.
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
        name: "TimingPageOverTheFile"
        when: windowShown

        function test_everyWeeklyTimerOfTheFileHasItsRow() {
            compare(store.GetTimerTotalCount(), 4)
            compare(store.GetTimerType(2), 1)
            // A timer beside a setting is no part of it.
            compare(store.cfg_GetDefPwd(), "2580")

            opener.open("TimingPage.qml", "setTime")
            var page = findChild(opener, "TimingPage")
            verify(page !== null)
            var list = findChild(page, "timerList")
            compare(list.count, 3)
            var shown = []
            for (var i = 0; i < 3; ++i) {
                var row = Rig.row(list, i)
                shown.push([findChild(row, "timeText").text, row.dayList, row.switchStates])
            }
            compare(shown, [["07:15", "1:2:3", true], ["08:30", "4:5", false],
                            ["21:45", "1", true]])
            // Three weekly timers: the list is full.
            compare(findChild(page, "addButton").nomal_Image, "private_add_disable.png")
            page.destroy()

            // The dated timer without a date has no day: past its minute on
            // the day the panel started, the engine leaves it alone.
            KelvaraRig.runTimerScan()
            compare(store.GetTimerTotalCount(), 4)
            compare(store.GetTimerType(2), 1)
            compare(store.GetTimerTime(2), "09:00")
        }
    }
}
