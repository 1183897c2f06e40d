// The device choice page over the test bundle's device list (Hall: one
// state; Curtain: open 0x0201 on kind 21, close 0x0202 off kind 22; a
// bedroom light): ticked rows, chosen states, and what confirm stores.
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
        id: listHeader
        ListHeaderView {
            width: 720
            property var sent: []
            onReturnCallBack: sent.push(msg)
        }
    }

    TestCase {
        id: testCase
        name: "ChooseDevicesPage"
        when: windowShown

        property var page: null
        // The weekly timer under test, behind two dated meeting timers.
        property int weekly: -1

        function init() {
            KelvaraRig.removeTimers()
            opener.reports = []
            store.AddTimer(0, 1, 0, "start_meeting", "2024-02-11", "09:00", "1:2:3:4:5:6:0", true)
            store.AddTimer(1, 1, 1, "end_meeting", "2024-02-11", "10:00", "1:2:3:4:5:6:0", true)
            weekly = store.AddTimer(0, 0, 0, "clock", "2018-12-18", "08:00", "1:3", false)
            store.SetCurTimerIndex(weekly)
        }

        function cleanup() {
            var open = findChild(opener, "ChooseDevicesPage")
            if (open !== null)
                open.destroy()
            tryVerify(function () { return findChild(opener, "ChooseDevicesPage") === null }, 3000)
        }

        function openPage() {
            opener.open("ChooseDevicesPage.qml", "08:00&1:3")
            page = findChild(opener, "ChooseDevicesPage")
            verify(page !== null)
            tryCompare(findChild(page, "devicesView"), "count", 3)
            return page
        }

        function deviceRow(i) {
            return Rig.row(findChild(page, "devicesView"), i)
        }

        // The image that a row's tick box shows.
        function tickImage(i) {
            return Rig.imageName(findChild(deviceRow(i), "tickBox").face.source)
        }

        function rowTop(i) {
            return Rig.deviceListTop + i * Rig.deviceRowHeight
        }

        function tapTick(i) {
            verify(deviceRow(i) !== null)
            mouseClick(page, Rig.deviceListLeft + 15 + 63, rowTop(i) + 65)
        }

        // Opens the row's combo box and taps its entry k.
        function choose(i, k) {
            var combo = findChild(deviceRow(i), "stateCombo")
            mouseClick(page, Rig.deviceListLeft + 680 - 142, rowTop(i) + 65)
            tryCompare(combo.popup, "opened", true, 3000)
            verify(Rig.row(combo.popup.contentItem, k) !== null)
            mouseClick(page, Rig.deviceListLeft + 680 - 142, rowTop(i) + 130 + 1 + 93 * k + 46)
            tryCompare(combo.popup, "visible", false, 3000)
        }

        function tapConfirm() {
            mouseClick(page, 556 + 82, 86)
        }

        function confirmImage() {
            return findChild(page, "confirmButton").nomal_Image
        }

        function test_tickChooseConfirmStoresOneAction() {
            openPage()
            compare(page.devicesCount, 0)
            compare(confirmImage(), "private_confirm_disable.png")
            tapTick(1)
            compare(page.devicesCount, 1)
            compare(confirmImage(), "private_confirm_normal.png")
            tryCompare(findChild(deviceRow(1), "tickBox").face, "source", "qrc:/private_focus.png", 3000)
            choose(1, 1)
            compare(page.devicesCount, 1)
            compare(findChild(deviceRow(1), "currentText").text, "Curtain close")
            tapConfirm()

            compare(KelvaraRig.timerActions(weekly),
                    [{deviceIndex: 1, itemid: "0x0202", status: 0, itemattr: 22, currentState: 1}])
            compare(KelvaraRig.timerActions(0).length, 0)
            compare(KelvaraRig.timerActions(1).length, 0)
            // A weekly timer goes on to its time and days, with its own days.
            var edit = findChild(page, "EditTimePage")
            verify(edit !== null)
            compare(edit.commonParam, "08:00&1:3")
            compare(store.GetWeekListStr(), "13")
        }

        function test_storedActionsShowTicked() {
            store.AddTimerDevice(weekly, 1, "0x0202", 0, 22, 1)
            store.AddTimerDevice(weekly, 2, "0x0103", 1, 8, 0)
            openPage()
            compare(page.devicesCount, 2)
            compare(findChild(page, "confirmButton").nomal_Image, "private_confirm_normal.png")
            compare(tickImage(0), "private_normal.png")
            compare(tickImage(1), "private_focus.png")
            compare(findChild(deviceRow(1), "currentText").text, "Curtain close")
            compare(tickImage(2), "private_focus.png")
            compare(findChild(deviceRow(2), "currentText").text, "Bedroom on")
            // A title is shown as written, not as markup.
            var title = findChild(deviceRow(2), "titleText")
            compare(title.text, "<b>Bed</b>room")
            compare(title.textFormat, Text.PlainText)

            // Confirm without a change stores the same actions again.
            tapConfirm()
            compare(KelvaraRig.timerActions(weekly),
                    [{deviceIndex: 1, itemid: "0x0202", status: 0, itemattr: 22, currentState: 1},
                     {deviceIndex: 2, itemid: "0x0103", status: 1, itemattr: 8, currentState: 0}])
        }

        function test_tickChooseUntickLeavesConfirmDisabledAndDevicesIntact() {
            store.AddTimerDevice(weekly, 0, "0x0101", 1, 8, 0)
            openPage()
            compare(page.devicesCount, 1)
            tapTick(0)
            compare(page.devicesCount, 0)
            tapTick(1)
            choose(1, 1)
            compare(page.devicesCount, 1)
            tapTick(1)
            compare(page.devicesCount, 0)
            compare(confirmImage(), "private_confirm_disable.png")
            compare(findChild(page, "confirmButton").press_Image, "private_confirm_disable.png")

            tapConfirm()
            compare(KelvaraRig.timerActions(weekly),
                    [{deviceIndex: 0, itemid: "0x0101", status: 1, itemattr: 8, currentState: 0}])
            verify(findChild(page, "EditTimePage") === null)
            verify(findChild(opener, "ChooseDevicesPage") !== null)
        }

        function test_choiceOnAnUntickedRowIsNotKept() {
            openPage()
            choose(1, 1)
            var row = deviceRow(1)
            compare(row.curState, 0)
            compare(findChild(row, "currentText").text, "Curtain open")
            compare(page.devicesCount, 0)
            // Ticking it afterwards stores its first state.
            tapTick(1)
            tapConfirm()
            compare(KelvaraRig.timerActions(weekly),
                    [{deviceIndex: 1, itemid: "0x0201", status: 1, itemattr: 21, currentState: 0}])
        }

        function test_returnClosesOnlyThePageAndStoresNothing() {
            store.AddTimerDevice(weekly, 0, "0x0101", 1, 8, 0)
            openPage()
            tapTick(1)
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(opener, "ChooseDevicesPage") === null }, 3000)
            compare(opener.reports, [])
            compare(KelvaraRig.timerActions(weekly).length, 1)
        }

        function test_timerMovedByARemovalGetsTheDevices() {
            KelvaraRig.removeTimers()
            store.AddTimer(0, 1, 0, "start_meeting", "2024-02-09", "09:00", "1:2:3:4:5:6:0", true)
            weekly = store.AddTimer(0, 0, 0, "clock", "2018-12-18", "08:00", "2", false)
            store.SetCurTimerIndex(weekly)
            openPage()
            tapTick(0)
            // The engine removes the expired meeting timer meanwhile: the weekly
            // timer and the current index move up to 0.
            KelvaraRig.runTimerScan()
            compare(store.GetTimerTotalCount(), 1)
            compare(store.GetCurTimerIndex(), 0)
            tapConfirm()
            compare(KelvaraRig.timerActions(0),
                    [{deviceIndex: 0, itemid: "0x0101", status: 1, itemattr: 8, currentState: 0}])
            verify(findChild(page, "EditTimePage") !== null)
            compare(store.GetWeekListStr(), "2")
        }

        function test_nothingIsWrittenOnceTheIndexNamesNoWeeklyTimer_data() {
            return [
                { tag: "index cleared", index: -1 },
                { tag: "index names a dated timer", index: 0 },
                { tag: "index past the list", index: 3 }
            ]
        }

        function test_nothingIsWrittenOnceTheIndexNamesNoWeeklyTimer(data) {
            store.AddTimerDevice(weekly, 2, "0x0103", 1, 8, 0)
            openPage()
            tapTick(0)
            store.SetCurTimerIndex(data.index)
            KelvaraRig.expectLogMessage("^timer " + data.index + " is gone")
            tapConfirm()
            tryVerify(function () { return findChild(opener, "ChooseDevicesPage") === null }, 3000)
            compare(opener.reports, [["", ""]])
            compare(KelvaraRig.timerActions(weekly),
                    [{deviceIndex: 2, itemid: "0x0103", status: 1, itemattr: 8, currentState: 0}])
            compare(KelvaraRig.timerActions(0).length, 0)
            compare(KelvaraRig.timerActions(1).length, 0)
        }

        function test_datedTimerGoesOnToItsOwnEditPage() {
            store.SetCurTimerIndex(1)
            openPage()
            tapTick(2)
            tapConfirm()
            compare(KelvaraRig.timerActions(1),
                    [{deviceIndex: 2, itemid: "0x0103", status: 1, itemattr: 8, currentState: 0}])
            verify(findChild(page, "EditTimePage") === null)
            verify(findChild(page, "EditMeetingTimePage") !== null)
        }

        function test_listHeaderSendsConfirmOnlyWithAChoice() {
            var bar = createTemporaryObject(listHeader, root)
            compare(bar.height, 61)
            var line = findChild(bar, "separation")
            compare(line.width, 680)
            compare(line.x, 20)
            compare(line.y, 70)
            mouseClick(bar, 556 + 82, 86)
            compare(bar.sent, [])
            bar.isListNull = false
            mouseClick(bar, 556 + 82, 86)
            mouseClick(bar, 85, 85)
            compare(bar.sent, ["confirm", "return"])
        }
    }
}
