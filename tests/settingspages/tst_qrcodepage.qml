// The pairing QR page, opened from the basic settings: with a fake wpa_cli
// that reports an address and a MAC, the square the page shows, padded
// white, reads with zbarimg as the panel's PanelInfo text; a new address
// shows at the next opening, while an open page keeps its image.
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
        function doCallBackWord(msg) {
        }
    }

    TestCase {
        id: testCase
        name: "QRCodePage"
        when: windowShown

        SignalSpy { id: pageReports; signalName: "callBack" }

        property var menu: null
        property var basic: null
        property int grabs: 0

        function statusAnswer(ip) {
            return "bssid=c8:3a:35:12:34:56\nssid=Office\nid=0\nwpa_state=COMPLETED\n"
                    + "ip_address=" + ip + "\naddress=02:00:00:00:00:aa\n"
        }

        // The PanelInfo text for the address: compact JSON, keys in order,
        // the flags as the test's settings file holds them.
        function panelInfo(ip) {
            return JSON.stringify({ alias_name: "office_1", customer: "VR20M_board",
                                    device_id: "0200000000aa", ip: ip, isbound: false,
                                    isregister: true, model: "4827", port: "8666" })
        }

        function initTestCase() {
            // Until the first address poll the provider has no image yet.
            KelvaraRig.expectWarning("Failed to get image from provider")
            KelvaraRig.installFakeProgram("wpa_cli")
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 status", statusAnswer("192.168.1.20"), 0)
        }

        function init() {
            Support.goDoWithParamAndCallbackFun("qrc:/AdminPage.qml", opener, opener.doCallBackWord, "123")
            menu = findChild(opener, "AdminPage")
            mouseClick(findChild(menu, "basicSetupButton"))
            basic = findChild(menu, "BasicSetupPage")
            verify(basic !== null)
        }

        function cleanup() {
            if (findChild(opener, "AdminPage") !== null)
                menu.destroy()
            tryVerify(function () { return opener.children.length === 0 }, 3000)
        }

        // Opens the page with the basic settings' button (480 x 100 at
        // (155, 519)).
        function openPage() {
            mouseClick(basic, 395, 569)
            var page = findChild(menu, "QRCodePage")
            verify(page !== null)
            return page
        }

        function closePage(page) {
            pageReports.target = page
            pageReports.clear()
            mouseClick(page, 85, 85)
            compare(pageReports.count, 1)
            compare(pageReports.signalArguments[0][0], "destroy")
            tryVerify(function () { return findChild(menu, "QRCodePage") === null }, 3000)
        }

        // What a phone reads from the page's code square.
        function decodeShown(page) {
            var file = KelvaraRig.workDir + "/shown" + (++grabs) + ".png"
            grabImage(findChild(page, "codeSquare")).save(file)
            return KelvaraRig.decodeQrCode(file)
        }

        // The QR pages above the menu, the first opened first.
        function qrPages() {
            var pages = []
            for (var i = 0; i < menu.children.length; ++i) {
                if (menu.children[i].objectName === "QRCodePage")
                    pages.push(menu.children[i])
            }
            return pages
        }

        function textAtNextOpening() {
            var page = openPage()
            var text = decodeShown(page)
            closePage(page)
            return text
        }

        function test_pageHangsOnTheMenuAndClosesBackToTheBasicSettings() {
            var page = openPage()
            compare(page.parent, menu)
            compare(page.commonParam, "language")
            closePage(page)
            verify(findChild(menu, "BasicSetupPage") !== null)
        }

        function test_squareReadsAsThePanelInfoAndFollowsTheAddress() {
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 status", statusAnswer("192.168.1.20"), 0)
            tryVerify(function () { return textAtNextOpening() === panelInfo("192.168.1.20") }, 30000,
                      "the page never showed the code of 192.168.1.20")

            // An open page keeps the image it was opened with.
            var first = openPage()
            KelvaraRig.fakeProgramAnswer("wpa_cli", "-iwlan0 status", statusAnswer("10.1.2.3"), 0)
            tryVerify(function () {
                var open = qrPages()
                for (var i = 1; i < open.length; ++i)
                    open[i].destroy()
                Support.goDoWithParamAndCallbackFun("qrc:/QRCodePage.qml", menu, opener.doCallBackWord, "")
                open = qrPages()
                return decodeShown(open[open.length - 1]) === panelInfo("10.1.2.3")
            }, 30000, "a newly opened page never showed the new address")
            var open = qrPages()
            for (var i = 1; i < open.length; ++i)
                open[i].destroy()
            tryVerify(function () { return qrPages().length === 1 }, 3000)
            compare(qrPages()[0], first)
            compare(decodeShown(first), panelInfo("192.168.1.20"))
            closePage(first)
            compare(textAtNextOpening(), panelInfo("10.1.2.3"))
        }
    }
}
