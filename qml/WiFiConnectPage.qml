// The Wi-Fi page: the Wi-Fi switch, the network the panel is on with its
// signal and a disconnect button, and the networks in range sorted by
// signal, strongest first. While the page is open it scans at opening, on
// every refresh and on every state report of the Wi-Fi link.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support
import "wifisignal.js" as WiFiSignal

Rectangle {
    id: wifiConnectRect
    objectName: "WiFiConnectPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    property bool switchStates: false
    property bool isWiFiConnect: false
    property string connectWiFiName: ""
    property string connectWiFiSsid: ""
    property string connectWiFiPassword: ""
    property bool isDown: true

    // What the switch shows: the list area, and the connected row with its
    // line (which also needs a connection).
    property bool listShown: false
    property bool connectedRowShown: false
    property string connectedSignalImage: "private_wifi3.png"

    signal callBack(string msg)

    // States in which the panel is on no network.
    readonly property var offlineStates: ["SCANNING", "ASSOCIATING", "INACTIVE",
                                          "4WAY_HANDSHAKE", "DISCONNECTED"]

    ItemState {
        id: itobj
        objectName: "wifiItemState"
        onWiFiStatusSignal: wifiConnectRect.doWiFiStatus(status)
        onWiFiScanResult: wifiConnectRect.doScanResult()
    }

    ListModel {
        id: wifiModel
    }

    function indexOfSsid(ssid) {
        for (var i = 0; i < wifiModel.count; ++i) {
            if (wifiModel.get(i).ssid === ssid)
                return i
        }
        return -1
    }

    // Strongest first; a row moves up only past a strictly weaker one, so
    // rows of equal signal keep their order from scan to scan.
    function sortBySignal() {
        for (var i = 0; i < wifiModel.count; ++i) {
            for (var j = wifiModel.count - 1; j > i; --j) {
                if (wifiModel.get(j).signal > wifiModel.get(j - 1).signal)
                    wifiModel.move(j, j - 1, 1)
            }
        }
    }

    function doScanResult() {
        var n = itobj.GetWiFiListCount()
        for (var r = wifiModel.count - 1; r >= 0; --r) {
            var shown = wifiModel.get(r).ssid
            if (!itobj.DoWiFiSsidExist(shown) || shown === connectWiFiName)
                wifiModel.remove(r)
        }
        for (var i = 0; i < n; ++i) {
            var ssid = itobj.GetWiFiSSID(i)
            var level = itobj.GetWiFiSignal(i)
            // A hidden network has no name to choose it by.
            if (ssid === "")
                continue
            if (ssid === connectWiFiName) {
                connectedSignalImage = WiFiSignal.imageFor(level)
                continue
            }
            var at = indexOfSsid(ssid)
            if (at >= 0)
                wifiModel.setProperty(at, "signal", level)
            else
                wifiModel.append({ "ssid": ssid, "signal": level })
            sortBySignal()
        }
    }

    function doWiFiStatus(status) {
        if (itobj.GetWiFiStatus()) {
            connectWiFiName = itobj.GetCurWiFiSsid()
            isWiFiConnect = true
        } else if (offlineStates.indexOf(status) >= 0) {
            connectWiFiName = ""
            isWiFiConnect = false
        }
        itobj.DoScanWiFi()
    }

    // The refresh icon turns once a second and scans after every turn until
    // three seconds have passed since the last refresh.
    function startSpin() {
        isDown = true
        if (!spinTime.running)
            spinTime.start()
        if (!spin.running)
            spin.start()
    }

    function doSwitch() {
        switchStates = !switchStates
        itobj.SetWiFiOnoffStates(switchStates)
        if (switchStates) {
            showListTimer.restart()
            showRowTimer.restart()
        } else {
            showListTimer.stop()
            showRowTimer.stop()
            listShown = false
            connectedRowShown = false
        }
    }

    function chooseNetwork(ssid) {
        connectWiFiSsid = ssid
        Support.goDoWithParamAndCallbackFun("InputWiFiPasswordPage.qml", wifiConnectRect,
                                           wifiConnectRect.doJoinWiFi, ssid)
    }

    // The password page hands the key to this handler alone, which never
    // logs it.
    function doJoinWiFi(password) {
        connectWiFiPassword = password
        console.log("========do connect=========")
        itobj.DoConnectWiFi(connectWiFiSsid, password)
    }

    Component.onCompleted: {
        switchStates = itobj.GetWiFiOnoffStates()
        isWiFiConnect = itobj.GetWiFiStatus()
        if (isWiFiConnect)
            connectWiFiName = itobj.GetCurWiFiSsid()
        onoffButton.state = switchStates ? "press" : "nomal"
        listShown = switchStates
        connectedRowShown = switchStates
        if (switchStates) {
            itobj.DoScanWiFi()
            startSpin()
        }
    }

    Timer {
        id: spinTime
        interval: 3000
        repeat: false
        onTriggered: wifiConnectRect.isDown = false
    }

    Timer {
        id: showListTimer
        interval: 600
        repeat: false
        onTriggered: wifiConnectRect.listShown = true
    }

    Timer {
        id: showRowTimer
        interval: 1500
        repeat: false
        onTriggered: wifiConnectRect.connectedRowShown = true
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    Image {
        x: 261
        y: 68
        source: "private_wifi_set_title.png"
    }

    ClickButton {
        objectName: "returnButton"
        x: 0
        y: 0
        width: 170
        height: 170
        nomal_Image: "private_return_normal.png"
        hover_Image: "private_return_focus.png"
        press_Image: "private_return_focus.png"
        onClicked: wifiConnectRect.destroy()
    }

    Image {
        id: refreshIcon
        objectName: "refreshIcon"
        anchors.right: parent.right
        y: 0
        width: 172
        height: 172
        source: "private_refresh_focus.png"

        NumberAnimation {
            id: spin
            target: refreshIcon
            property: "rotation"
            from: 0
            to: 360
            duration: 1000
            onFinished: {
                if (!wifiConnectRect.isDown)
                    return
                spin.start()
                itobj.DoScanWiFi()
                if (!spinTime.running)
                    spinTime.start()
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                itobj.DoScanWiFi()
                wifiConnectRect.startSpin()
            }
        }
    }

    Image {
        x: 120
        y: 202
        source: "private_wifi_title.png"
    }

    OnoffButton {
        id: onoffButton
        objectName: "wifiSwitch"
        x: 515
        y: 173
        width: 144
        height: 75
        nomal_Image: "private_on.png"
        press_Image: "private_off.png"
        onClicked: wifiConnectRect.doSwitch()
    }

    Image {
        id: line1
        x: 118
        y: 263
        source: "private_line1.png"
    }

    Item {
        id: connectedRow
        objectName: "connectedRow"
        x: 0
        y: line1.y + line1.height
        width: parent.width
        height: 86
        visible: wifiConnectRect.connectedRowShown && wifiConnectRect.isWiFiConnect

        Image {
            id: connectedIcon
            x: 31
            anchors.verticalCenter: parent.verticalCenter
            source: "private_cancel.png"
        }

        // Anyone in radio range names a network: the name is never markup.
        Text {
            objectName: "ssidText"
            anchors.left: connectedIcon.right
            anchors.leftMargin: 20
            anchors.right: connectedLock.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pointSize: 32
            color: "white"
            text: wifiConnectRect.connectWiFiName
        }

        Image {
            id: connectedLock
            x: 426
            anchors.verticalCenter: parent.verticalCenter
            source: "private_lock_close.png"
        }

        Image {
            objectName: "signalImage"
            x: 512
            anchors.verticalCenter: parent.verticalCenter
            source: wifiConnectRect.connectedSignalImage
        }

        ClickButton {
            objectName: "disconnectButton"
            x: 589
            y: 0
            width: 86
            height: 86
            nomal_Image: "private_set_normal.png"
            hover_Image: "private_set_focus.png"
            press_Image: "private_set_focus.png"
            onClicked: itobj.DoDisConnectWiFi()
        }
    }

    Image {
        objectName: "connectedLine"
        x: 14
        y: connectedRow.y + connectedRow.height
        source: "private_line2.png"
        visible: connectedRow.visible
    }

    Item {
        id: listArea
        objectName: "listArea"
        x: 0
        y: line1.y + line1.height + (connectedRow.visible ? 87 : 0)
        width: parent.width
        height: parent.height - 9 - y
        visible: wifiConnectRect.listShown

        Image {
            x: 51
            y: 19
            source: "private_district_network.png"
        }

        Image {
            id: listLine
            x: 14
            y: 60
            source: "private_line2.png"
        }

        ListView {
            id: networkList
            objectName: "networkList"
            x: 0
            y: listLine.y + listLine.height
            width: parent.width
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            snapMode: ListView.NoSnap
            model: wifiModel
            delegate: WiFiInfoView {
                width: wifiConnectRect.width
                height: 100
                wiFiSsid: model.ssid
                wiFiSignal: model.signal
                onItemClicked: wifiConnectRect.chooseNetwork(model.ssid)
            }
        }
    }
}
