// The update page with a fake updater "VNupdate" on PATH: the button tapped,
// what the updater prints and how it ends decide the image of the result
// screen, and the progress image is on screen before the updater starts.
import QtQuick 2.12
import QtQuick.Window 2.12
import QtTest 1.2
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

    // What every frame put on screen: the result screen's image (when it
    // shows) and how many times the updater had been started by then.
    property var frames: []
    property var watched: null

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            if (root.watched === null)
                return
            var result = testCase.findChild(root.watched, "resultPage")
            root.frames.push({
                image: result.visible ? String(testCase.findChild(result, "resultImage").source) : "",
                starts: testCase.starts()
            })
        }
    }

    readonly property var resourcesAt: ({ x: 395, y: 349 })
    readonly property var systemAt: ({ x: 395, y: 499 })

    TestCase {
        id: testCase
        name: "DeviceUpdatePage"
        when: windowShown

        property var menu: null
        property var page: null
        property int startsBefore: 0

        // The updater's starts since the test began, with their arguments.
        function updaterCalls() {
            return KelvaraRig.fakeProgramCalls("VNupdate").slice(startsBefore)
        }

        function starts() {
            return updaterCalls().length
        }

        function initTestCase() {
            KelvaraRig.installFakeProgram("VNupdate")
        }

        function init() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = findChild(opener, "AdminPage")
            mouseClick(findChild(menu, "updateButton"))
            page = findChild(menu, "DeviceUpdatePage")
            verify(page !== null)
            compare(page.commonParam, "update")
            startsBefore = KelvaraRig.fakeProgramCalls("VNupdate").length
            root.frames = []
            root.watched = page
        }

        function cleanup() {
            root.watched = null
            KelvaraRig.installFakeProgram("VNupdate")
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        function resultPage() {
            return findChild(page, "resultPage")
        }

        function resultImage() {
            return String(findChild(resultPage(), "resultImage").source).replace("qrc:/", "")
        }

        function test_opensWithTheVersionAndNoResult() {
            compare(page.type, -1)
            compare(findChild(page, "versionText").text, "应用版本: 2.0.2.1218")
            verify(!resultPage().visible)
            compare(starts(), 0)
        }

        function test_updaterAnswerChoosesTheResult_data() {
            return [
                { tag: "resources updated", button: "resources", out: "", code: 0,
                  arg: "APP", image: "private_update_successfully.png" },
                { tag: "system copied", button: "system", out: "", code: 0,
                  arg: "SYSTEM", image: "private_copy_complete.png" },
                { tag: "exit code 0 wins over a message", button: "resources", out: "Not found U-disk!!!\n",
                  code: 0, arg: "APP", image: "private_update_successfully.png" },
                { tag: "no disk, resources", button: "resources", out: "mounting\nNot found U-disk!!!\n",
                  code: 1, arg: "APP", image: "private_no_u_disk_detected.png" },
                { tag: "no disk, system", button: "system", out: "Not found U-disk!!!", code: 2,
                  arg: "SYSTEM", image: "private_no_u_disk_detected.png" },
                { tag: "no resource file", button: "resources", out: "Not found App's resource..\n",
                  code: 1, arg: "APP", image: "private_not_found_upgrade_resource_file.png" },
                { tag: "another failure keeps the progress image", button: "resources",
                  out: "copy failed\n", code: 1, arg: "APP", image: "private_resource_updating.png" },
                { tag: "silent failure keeps the progress image", button: "system", out: "", code: 3,
                  arg: "SYSTEM", image: "private_in_system_copy.png" },
                { tag: "a message only nearly alike", button: "system", out: "Not found U-disk!!\n",
                  code: 1, arg: "SYSTEM", image: "private_in_system_copy.png" },
                { tag: "updater missing", button: "system", out: "", code: 0, missing: true,
                  arg: "", image: "private_no_u_disk_detected.png" }
            ]
        }

        function test_updaterAnswerChoosesTheResult(data) {
            KelvaraRig.fakeProgramAnswer("VNupdate", "*", data.out, data.code)
            if (data.missing)
                KelvaraRig.uninstallFakeProgram("VNupdate")
            var at = data.button === "resources" ? root.resourcesAt : root.systemAt
            mouseClick(page, at.x, at.y)
            compare(page.type, data.button === "resources" ? 0 : 1)
            compare(page.commonResult, data.button === "resources" ? 1 : 0)
            verify(resultPage().visible)
            var progress = data.button === "resources" ? "private_resource_updating.png"
                                                       : "private_in_system_copy.png"
            compare(resultImage(), progress)
            var calls = data.missing ? 0 : 1
            tryVerify(function () { return starts() === calls && resultImage() === data.image }, 20000,
                      "calls " + starts() + ", image " + resultImage())
            if (!data.missing)
                compare(updaterCalls()[0], ["VNupdate", data.arg])
            // The progress image was drawn while the updater had not started.
            var drawn = false
            for (var i = 0; i < root.frames.length; ++i)
                drawn = drawn || (root.frames[i].image === "qrc:/" + progress && root.frames[i].starts === 0)
            verify(drawn, "no frame showed the progress image before the updater started")
            // The buttons show which update ran.
            compare(findChild(page, "resourcesButton").state, data.button === "resources" ? "press" : "nomal")
            compare(findChild(page, "systemButton").state, data.button === "system" ? "press" : "nomal")
            // Still on the result until a press anywhere.
            wait(300)
            verify(resultPage().visible)
            mousePress(page, 600, 650)
            mouseRelease(page, 600, 650)
            verify(!resultPage().visible)
            compare(starts(), calls)
        }

        function test_secondUpdateStartsAgainFromItsProgressImage() {
            KelvaraRig.fakeProgramAnswer("VNupdate", "APP", "", 0)
            KelvaraRig.fakeProgramAnswer("VNupdate", "SYSTEM", "Not found U-disk!!!\n", 1)
            mouseClick(page, root.resourcesAt.x, root.resourcesAt.y)
            tryVerify(function () { return resultImage() === "private_update_successfully.png" }, 20000)
            mouseClick(page, 600, 650)
            verify(!resultPage().visible)
            mouseClick(page, root.systemAt.x, root.systemAt.y)
            verify(resultPage().visible)
            compare(resultImage(), "private_in_system_copy.png")
            compare(findChild(page, "resourcesButton").state, "nomal")
            tryVerify(function () { return resultImage() === "private_no_u_disk_detected.png" }, 20000)
            var calls = updaterCalls()
            compare(calls.length, 2)
            compare(calls[0], ["VNupdate", "APP"])
            compare(calls[1], ["VNupdate", "SYSTEM"])
        }

        function test_returnClosesThePage() {
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(menu, "DeviceUpdatePage") === null }, 3000)
            verify(findChild(opener, "AdminPage") !== null)
            compare(starts(), 0)
        }
    }
}
