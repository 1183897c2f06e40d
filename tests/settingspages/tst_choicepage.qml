// The two-choice page as the administrator menu opens it: for each of its
// four uses and each of its two buttons, the value that reaches the
// settings store, the image it reports back and the menu's button that
// changes at once.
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

    // Stands in for the code entry page that opens the menu.
    Item {
        id: opener
        anchors.fill: parent
        function doCallBackWord(msg) {
        }
    }

    // Where a finger taps the page's two buttons (480 x 100 at (155, 299)
    // and (155, 449)).
    readonly property var firstAt: ({ x: 395, y: 349 })
    readonly property var secondAt: ({ x: 395, y: 499 })

    TestCase {
        id: testCase
        name: "ChoicePage"
        when: windowShown

        SignalSpy { id: reports; signalName: "callBack" }

        property var menu: null

        // What the page shows and stores for each use; "first" and "second"
        // hold the stored value and the image reported for each button.
        readonly property var uses: ({
            "PersonLock": {
                menuButton: "lockButton",
                title: "private_title.png",
                images: ["private_lock_normal.png", "private_lock_focus.png",
                         "private_unlock_normal.png", "private_unlock_focus.png"],
                read: function () { return store.cfg_GetCustomLock() },
                write: function (v) { store.cfg_SetCustomLock(v) },
                first: { value: 1, source: "private_personality_locking_state_normal.png" },
                second: { value: 0, source: "private_personality_locking_normal.png" },
                menuImage: function () { return testCase.menuImage("lockButton") }
            },
            "season": {
                menuButton: "seasonButton",
                title: "private_season.png",
                images: ["private_summer_normal.png", "private_summer_focus.png",
                         "private_winter_normal.png", "private_winter_focus.png"],
                read: function () { return store.cfg_GetSeason() },
                write: function (v) { store.cfg_SetSeason(v) },
                first: { value: "0x01", source: "", menu: "private_summer_season_normal.png" },
                second: { value: "0x02", source: "", menu: "private_seasonal_winter_normal.png" },
                menuImage: function () { return testCase.menuImage("seasonButton") }
            },
            "language": {
                menuButton: "",
                title: "private_language.png",
                images: ["private_chinese_normal.png", "private_chinese_focus.png",
                         "private_English_normal.png", "private_English_focus.png"],
                read: function () { return store.cfg_GetLangID() },
                write: function (v) { store.cfg_SetLangID(v) },
                first: { value: 0, source: "" },
                second: { value: 1, source: "" },
                menuImage: function () { return "" }
            },
            "screenSaver": {
                menuButton: "screenSaverButton",
                title: "private_screensaver_title.png",
                images: ["private_open_normal.png", "private_open_focus.png",
                         "private_close_normal.png", "private_close_focus.png"],
                read: function () { return store.cfg_GetScreenSave() },
                write: function (v) { store.cfg_SetScreenSave(v) },
                first: { value: 1, source: "private_screensaver_state_normal.png" },
                second: { value: 0, source: "private_screensaver_normal.png" },
                menuImage: function () { return testCase.menuImage("screenSaverButton") }
            }
        })

        function menuImage(button) {
            return findChild(menu, button).nomal_Image
        }

        function init() {
            store.cfg_SetCustomLock(0)
            store.cfg_SetSeason("0x01")
            store.cfg_SetLangID(0)
            store.cfg_SetScreenSave(1)
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = findChild(opener, "AdminPage")
            verify(menu !== null)
            reports.clear()
        }

        function cleanup() {
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
        }

        function page() {
            return findChild(menu, "CommonPage")
        }

        // Opens the page as the menu does: by its button when the menu has
        // one for the use (it hands the setting over as the common
        // parameter), else as the basic settings would with the parameter
        // set here.
        function openFromMenu(use, commonParam) {
            var button = uses[use].menuButton
            if (button !== "") {
                mouseClick(findChild(menu, button))
            } else {
                store.SetCommonParam(commonParam)
                menu.openPage("CommonPage.qml", use)
            }
            verify(page() !== null)
            reports.target = page()
            return page()
        }

        function buttonImage(name) {
            return String(findChild(page(), name).face.source)
        }

        function test_opensWithItsImagesAndTheCurrentChoice_data() {
            return [
                { tag: "custom lock off", use: "PersonLock", value: 0, pressed: "secondButton" },
                { tag: "custom lock on", use: "PersonLock", value: 1, pressed: "firstButton" },
                { tag: "season summer", use: "season", value: "0x01", pressed: "firstButton" },
                { tag: "season winter", use: "season", value: "0x02", pressed: "secondButton" },
                { tag: "screensaver on", use: "screenSaver", value: 1, pressed: "firstButton" },
                { tag: "screensaver off", use: "screenSaver", value: 0, pressed: "secondButton" },
                { tag: "language chosen first", use: "language", value: 1, pressed: "firstButton" },
                { tag: "language chosen second", use: "language", value: 0, pressed: "secondButton" }
            ]
        }

        function test_opensWithItsImagesAndTheCurrentChoice(data) {
            var use = uses[data.use]
            use.write(data.value)
            // The menu reads the setting when it opens.
            menu.destroy()
            tryVerify(function () { return findChild(opener, "AdminPage") === null }, 3000)
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = findChild(opener, "AdminPage")
            var p = openFromMenu(data.use, data.value)
            compare(p.commonParam, data.use)
            compare(p.titleSource, use.title)
            compare(String(findChild(p, "title").source), "qrc:/" + use.title)
            compare(p.commonResult, -1)
            var first = findChild(p, "firstButton")
            var second = findChild(p, "secondButton")
            compare([first.nomal_Image, first.press_Image, second.nomal_Image, second.press_Image],
                    use.images)
            compare(first.state, data.pressed === "firstButton" ? "press" : "nomal")
            compare(second.state, data.pressed === "secondButton" ? "press" : "nomal")
            compare(reports.count, 0)
        }

        function test_choiceIsStoredAndReported_data() {
            var rows = []
            var names = ["PersonLock", "season", "language", "screenSaver"]
            for (var i = 0; i < names.length; ++i) {
                rows.push({ tag: names[i] + ", first button", use: names[i], button: "first" })
                rows.push({ tag: names[i] + ", second button", use: names[i], button: "second" })
            }
            return rows
        }

        function test_choiceIsStoredAndReported(data) {
            var use = uses[data.use]
            var chosen = use[data.button]
            var other = use[data.button === "first" ? "second" : "first"]
            // The other choice is the current one.
            use.write(other.value)
            var p = openFromMenu(data.use, data.button === "first" ? 0 : 1)
            mouseClick(p, data.button === "first" ? root.firstAt.x : root.secondAt.x,
                       data.button === "first" ? root.firstAt.y : root.secondAt.y)
            compare(use.read(), chosen.value)
            compare(p.commonResult, data.button === "first" ? 1 : 0)
            compare(findChild(p, data.button + "Button").state, "press")
            compare(findChild(p, (data.button === "first" ? "second" : "first") + "Button").state, "nomal")
            compare(reports.count, 1)
            compare(reports.signalArguments[0][0], "")
            compare(reports.signalArguments[0][1], chosen.source)
            compare(reports.signalArguments[0][2], data.use)
            // The menu's own button follows at once.
            if (chosen.source !== "")
                compare(use.menuImage(), chosen.source)
            if (chosen.menu !== undefined)
                compare(use.menuImage(), chosen.menu)
            // Nothing is written to the file: that is left to whoever saves.
            verify(KelvaraRig.readWorkFile("config.xml").indexOf("<screensave>1</screensave>") >= 0)
        }

        function test_seasonChoiceSetsTheCurrentSeason() {
            store.cfg_SetSeason("0x02")
            var p = openFromMenu("season", 0)
            compare(findChild(p, "secondButton").state, "press")
            mouseClick(p, root.firstAt.x, root.firstAt.y)
            compare(store.cfg_GetSeason(), "0x01")
            compare(menuImage("seasonButton"), "private_summer_season_normal.png")
            compare(findChild(menu, "seasonButton").press_Image, "private_summer_season_focus.png")
        }

        function test_tappingTheChosenButtonStoresNothing_data() {
            return [
                { tag: "custom lock", use: "PersonLock", param: 1, button: "first", stored: 0 },
                { tag: "season", use: "season", param: 0, button: "second", stored: "0x01" },
                { tag: "language", use: "language", param: 1, button: "first", stored: 1 },
                { tag: "screensaver", use: "screenSaver", param: 0, button: "second", stored: 1 }
            ]
        }

        // The page is opened with a choice that the store does not hold, so
        // a store call for the chosen button would show.
        function test_tappingTheChosenButtonStoresNothing(data) {
            var use = uses[data.use]
            use.write(data.stored)
            store.SetCommonParam(data.param)
            menu.openPage("CommonPage.qml", data.use)
            var p = page()
            reports.target = p
            var at = data.button === "first" ? root.firstAt : root.secondAt
            mouseClick(p, at.x, at.y)
            mouseClick(p, at.x, at.y)
            compare(use.read(), data.stored)
            compare(p.commonResult, -1)
            compare(reports.count, 0)
            compare(findChild(p, data.button + "Button").state, "press")
        }

        function test_returnClosesOnlyThePage() {
            var p = openFromMenu("screenSaver", 1)
            mouseClick(p, 85, 85)
            tryVerify(function () { return page() === null }, 3000)
            compare(reports.count, 0)
            verify(findChild(opener, "AdminPage") !== null)
            compare(store.cfg_GetScreenSave(), 1)
        }

        function test_pageBlocksTouchesToTheMenu() {
            var p = openFromMenu("screenSaver", 1)
            // The menu's update button lies under an empty part of the page.
            mouseClick(p, 514, 621)
            wait(50)
            compare(findChild(menu, "DeviceUpdatePage"), null)
            verify(page() !== null)
        }
    }
}
