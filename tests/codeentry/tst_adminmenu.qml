// The administrator menu's images follow the settings and the child pages
// that change them; its return button closes the chain.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    // Stands in for the page that opened the menu.
    Item {
        id: opener
        anchors.fill: parent
        property var reports: []
        function doCallBackWord(msg) {
            reports.push(msg)
        }
    }

    TestCase {
        id: testCase
        name: "AdminMenu"
        when: windowShown

        property var menu: null

        function openMenu() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = findChild(opener, "AdminPage")
            verify(menu !== null)
        }

        function normalImage(button) {
            return findChild(menu, button).nomal_Image
        }

        function disableTimers() {
            for (var i = 0; i < store.GetTimerTotalCount(); ++i)
                store.SetTimerState(i, false)
        }

        function cleanup() {
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
            opener.reports = []
        }

        function test_imagesFollowTheSettings_data() {
            return [
                { tag: "all on", lock: 1, season: "0x01", saver: 1, timer: 0,
                  lockImage: "private_personality_locking_state_normal.png",
                  seasonImage: "private_summer_season_normal.png",
                  seasonPressed: "private_summer_season_focus.png",
                  saverImage: "private_screensaver_state_normal.png",
                  timerImage: "private_fixed_time_state_normal.png" },
                { tag: "all off", lock: 0, season: "0x02", saver: 0, timer: -1,
                  lockImage: "private_personality_locking_normal.png",
                  seasonImage: "private_seasonal_winter_normal.png",
                  seasonPressed: "private_seasonal_winter_focus.png",
                  saverImage: "private_screensaver_normal.png",
                  timerImage: "private_fixed_time_normal.png" },
                { tag: "an enabled dated timer is no weekly one", lock: 0, season: "0x02", saver: 0, timer: 1,
                  lockImage: "private_personality_locking_normal.png",
                  seasonImage: "private_seasonal_winter_normal.png",
                  seasonPressed: "private_seasonal_winter_focus.png",
                  saverImage: "private_screensaver_normal.png",
                  timerImage: "private_fixed_time_normal.png" }
            ]
        }

        function test_imagesFollowTheSettings(data) {
            store.cfg_SetCustomLock(data.lock)
            store.cfg_SetSeason(data.season)
            store.cfg_SetScreenSave(data.saver)
            disableTimers()
            if (data.timer >= 0)
                store.AddTimer(90, data.timer, 0, "clock", "2030-01-01", "08:00", "1:2:3", true)
            openMenu()
            compare(normalImage("lockButton"), data.lockImage)
            compare(normalImage("seasonButton"), data.seasonImage)
            compare(findChild(menu, "seasonButton").press_Image, data.seasonPressed)
            compare(normalImage("screenSaverButton"), data.saverImage)
            compare(normalImage("timerButton"), data.timerImage)
        }

        function test_imagesFollowAChildPageReport() {
            store.cfg_SetCustomLock(0)
            store.cfg_SetSeason("0x01")
            store.cfg_SetScreenSave(0)
            disableTimers()
            openMenu()
            // A child opened by the menu reports through the menu's handler.
            var report = function (source, pageName) {
                Support.goDoWithParamAndCallbackFun(Qt.resolvedUrl("ReportingChild.qml"), menu,
                                                   menu.doCallBackWord, pageName)
                var child = findChild(menu, "ReportingChild")
                child.report("", source)
                child.destroy()
                tryVerify(function () { return findChild(menu, "ReportingChild") === null }, 3000)
            }

            report("private_personality_locking_state_normal.png", "PersonLock")
            compare(normalImage("lockButton"), "private_personality_locking_state_normal.png")

            report("private_screensaver_state_normal.png", "screenSaver")
            compare(normalImage("screenSaverButton"), "private_screensaver_state_normal.png")

            store.cfg_SetSeason("0x02")
            report("", "season")
            compare(normalImage("seasonButton"), "private_seasonal_winter_normal.png")
            compare(findChild(menu, "seasonButton").press_Image, "private_seasonal_winter_focus.png")

            store.AddTimer(91, 0, 0, "clock", "", "09:00", "1:2", true)
            report("", "setTime")
            compare(normalImage("timerButton"), "private_fixed_time_state_normal.png")

            // The language page changes no image.
            report("private_screensaver_normal.png", "language")
            compare(normalImage("screenSaverButton"), "private_screensaver_state_normal.png")
            verify(findChild(opener, "AdminPage") !== null)
            compare(opener.reports, [])
        }

        function test_destroyFromAChildClosesTheChain() {
            openMenu()
            Support.goDoWithParamAndCallbackFun(Qt.resolvedUrl("ReportingChild.qml"), menu,
                                               menu.doCallBackWord, "networkConfig")
            findChild(menu, "ReportingChild").report("destroy", "")
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
            compare(opener.reports, ["destroy"])
        }

        function test_returnButtonClosesTheMenu() {
            openMenu()
            mouseClick(findChild(menu, "returnButton"), 85, 85)
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
            compare(opener.reports, ["destroy"])
        }

        function test_buttonsHandTheCurrentSettingOn_data() {
            return [
                { tag: "custom lock on", button: "lockButton", set: function () { store.cfg_SetCustomLock(1) }, param: 1 },
                { tag: "custom lock off", button: "lockButton", set: function () { store.cfg_SetCustomLock(0) }, param: 0 },
                { tag: "screensaver on", button: "screenSaverButton", set: function () { store.cfg_SetScreenSave(1) }, param: 1 },
                { tag: "screensaver off", button: "screenSaverButton", set: function () { store.cfg_SetScreenSave(0) }, param: 0 },
                { tag: "summer", button: "seasonButton", set: function () { store.cfg_SetSeason("0x01") }, param: 1 },
                { tag: "winter", button: "seasonButton", set: function () { store.cfg_SetSeason("0x02") }, param: 0 },
                { tag: "network", button: "networkButton", set: function () {}, param: 0 }
            ]
        }

        function test_buttonsHandTheCurrentSettingOn(data) {
            data.set()
            store.SetCommonParam(7)
            openMenu()
            mouseClick(findChild(menu, data.button), 100, 50)
            compare(store.GetCommonParam(), data.param)
        }
    }
}
