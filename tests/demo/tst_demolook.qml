// The demo as a person meets it, with the demo's own images: the pairing
// code on the QR page scans from the page as shown (the frame around it
// leaves the code its white margin), the device choice shows its labels
// whole, the on/off switch images read right under the switches' rule
// (the one shown while a switch is on is the lit one), and the Join shown
// while it does nothing is not the one shown while it joins.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/support.js" as Support

Item {
    id: root
    width: 720
    height: 720

    Item {
        id: opener
        anchors.fill: parent
        function doCallBackWord(a, b, c) {
        }
    }

    Component {
        id: imageComponent
        Image {
        }
    }

    TestCase {
        id: testCase
        name: "DemoLook"
        when: windowShown

        function initTestCase() {
            // Until the first address poll the provider has no image yet.
            KelvaraRig.expectWarning("Failed to get image from provider")
            KelvaraRig.installFakeProgram("wpa_cli")
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 status",
                                         "wpa_state=COMPLETED\nip_address=192.168.1.20\n"
                                         + "address=02:00:00:00:00:aa\n", 0)
        }

        function cleanup() {
            for (var i = opener.children.length - 1; i >= 0; --i)
                opener.children[i].destroy()
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        function test_qrCodeScansFromThePageAsShown() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            var menu = findChild(opener, "AdminPage")
            mouseClick(findChild(menu, "basicSetupButton"))
            var basic = findChild(menu, "BasicSetupPage")
            verify(basic !== null)
            // The address poll of the Wi-Fi manager has reached the image.
            var expected = JSON.stringify({ alias_name: "office_1", customer: "VR20M_board",
                                            device_id: "0200000000aa", ip: "192.168.1.20",
                                            isbound: false, isregister: false, model: "4827",
                                            port: "8666" })
            var read = ""
            for (var tries = 0; tries < 20 && read !== expected; ++tries) {
                mouseClick(basic, 395, 569)
                var page = findChild(menu, "QRCodePage")
                verify(page !== null)
                // The whole page, as a phone's camera sees the screen.
                var file = KelvaraRig.workDir + "/page" + tries + ".png"
                wait(200)
                grabImage(root).save(file)
                read = KelvaraRig.decodeQrCode(file)
                page.destroy()
                tryVerify(function () { return findChild(menu, "QRCodePage") === null }, 3000)
                if (read !== expected)
                    wait(500)
            }
            compare(read, expected)
        }

        function test_deviceChoiceLabelsFitTheirBoxes() {
            Support.goDoWithParamAndCallbackFun("qrc:/ChooseDevicesPage.qml", opener,
                                               opener.doCallBackWord, "08:00&1:2:3:4:5")
            var page = findChild(opener, "ChooseDevicesPage")
            verify(page !== null)
            var rows = findChild(page, "devicesView")
            verify(rows.count > 0)
            for (var i = 0; i < rows.count; ++i) {
                // Rows further down are made when the list shows them.
                rows.positionViewAtIndex(i, ListView.Contain)
                var row = rows.itemAtIndex(i)
                verify(row !== null)
                var title = findChild(row, "titleText")
                verify(!title.truncated, title.text)
                var combo = findChild(row, "stateCombo")
                for (var j = 0; j < combo.count; ++j) {
                    combo.currentIndex = j
                    var shown = findChild(combo, "currentText")
                    verify(!shown.truncated, shown.text)
                }
            }
        }

        function test_idleJoinLooksUnlikeTheJoinThatActs() {
            var idle = createTemporaryObject(imageComponent, root,
                                             { source: "qrc:/private_join_normal.png" })
            var acts = createTemporaryObject(imageComponent, root,
                                             { x: 200, source: "qrc:/private_join_normal_enable.png" })
            tryCompare(idle, "status", Image.Ready, 3000)
            tryCompare(acts, "status", Image.Ready, 3000)
            var a = grabImage(idle)
            var b = grabImage(acts)
            var differing = 0
            for (var y = 0; y < idle.height; y += 4) {
                for (var x = 0; x < idle.width; x += 4) {
                    if (!Qt.colorEqual(a.pixel(x, y), b.pixel(x, y)))
                        ++differing
                }
            }
            verify(differing > idle.width * idle.height / 16 / 4, differing)
        }

        // A switch that is on has its track lit in the accent colour, seen
        // in its left half beside the knob.
        function test_switchImageShownWhileOnIsTheLitOne_data() {
            return [{ tag: "private_off.png, shown while on", name: "private_off.png", lit: true },
                    { tag: "private_on.png, shown while off", name: "private_on.png", lit: false }]
        }

        function test_switchImageShownWhileOnIsTheLitOne(data) {
            var image = createTemporaryObject(imageComponent, root, { source: "qrc:/" + data.name })
            tryCompare(image, "status", Image.Ready, 3000)
            var grabbed = grabImage(image)
            var lit = false
            for (var x = 0; x < image.width / 2; ++x)
                lit = lit || Qt.colorEqual(grabbed.pixel(x, image.height / 2), "#33FFCC")
            compare(lit, data.lit)
        }
    }
}
