// Bundles without a device list for timers: the choice page still opens,
// says so in the log, offers nothing and never touches the timer.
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
        name: "ChooseDevicesPageWithoutModel"
        when: windowShown

        function test_pageOpensWithoutTheBundleTypeAndSaysSo() {
            var t = store.AddTimer(0, 0, 0, "clock", "2018-12-18", "08:00", "1", false)
            store.AddTimerDevice(t, 0, "0x0101", 1, 8, 0)
            store.SetCurTimerIndex(t)
            KelvaraRig.expectLogMessage("^no list model DevicesListModel:")
            opener.open("ChooseDevicesPage.qml", "08:00&1")
            var page = findChild(opener, "ChooseDevicesPage")
            verify(page !== null)
            compare(page.devicesListModel, null)
            compare(findChild(page, "devicesView").count, 0)
            compare(page.devicesCount, 0)
            compare(findChild(page, "confirmButton").nomal_Image, "private_confirm_disable.png")
            mouseClick(page, 556 + 82, 86)
            compare(store.GetDevicesListCount(t), 1)
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(opener, "ChooseDevicesPage") === null }, 3000)
        }
    }
}
