// The demo's main page: one room page of tiles. Each tile switches its item
// through ItemState and shows the item's state, which it reads by polling
// (a board's status frame changes the state behind the page's back). The
// page also hands the Wi-Fi state to the network bring-up, runs the
// reachability check now and then, shows the air conditioner's room sensor,
// books a meeting, opens the code page and shows the clock and the
// calendar (the screensaver's swipe view, with a button back to this
// page); when the administrator pages return, it saves the settings.
//
// Tile i sits in column i % 4 and row i / 4, at x = 12 + 176 * column and
// y = 120 + 136 * row, 168 x 128 (the demo script taps there). The meeting
// tile takes the place after the last one (column 3, row 3).
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Rectangle {
    id: mainPage
    objectName: "mainPage"
    width: 720
    height: 720
    color: "#10161C"

    property var commonParam: ""
    property var parentPage: null
    signal callBack(string msg)

    property int pollTick: 0
    property string wifiState: ""
    property string roomClimate: ""

    readonly property string iconLight: "\uf0eb"
    readonly property string iconScene: "\uf0d0"
    readonly property string iconOpen: "\uf077"
    readonly property string iconClose: "\uf078"
    readonly property string iconStop: "\uf04d"
    readonly property string iconPower: "\uf011"
    readonly property string iconFan: "\uf0e7"
    readonly property string iconSnow: "\uf2dc"
    readonly property string iconHeat: "\uf06d"
    readonly property string iconAuto: "\uf021"
    readonly property string iconWifi: "\uf1eb"
    readonly property string iconSettings: "\uf013"
    readonly property string iconClock: "\uf017"
    readonly property string iconBack: "\uf060"

    // kind "switch" toggles the item; "command" always sends 1 (curtain
    // commands, scenes); "power" is the air conditioner's power item, whose
    // state 1 means switched off. Its 0 means only "not switched off": the
    // unit runs while one of its parts (fan gears, automatic mode, valves)
    // is on as well.
    readonly property var tiles: [
        {item: "0x0101", name: "Hall light", icon: iconLight, kind: "switch"},
        {item: "0x0102", name: "Dining light", icon: iconLight, kind: "switch"},
        {item: "0x0103", name: "Bedroom light", icon: iconLight, kind: "switch"},
        {item: "0x0131", name: "Evening", icon: iconScene, kind: "command"},
        {item: "0x0111", name: "Curtain open", icon: iconOpen, kind: "command"},
        {item: "0x0112", name: "Curtain close", icon: iconClose, kind: "command"},
        {item: "0x0113", name: "Curtain stop", icon: iconStop, kind: "command"},
        {item: "0x0132", name: "All off", icon: iconScene, kind: "command"},
        {item: "0x0127", name: "Air con", icon: iconPower, kind: "power",
         parts: ["0x0121", "0x0122", "0x0123", "0x0124", "0x0125", "0x0126"]},
        {item: "0x0121", name: "Fan 1", icon: iconFan, kind: "command"},
        {item: "0x0122", name: "Fan 2", icon: iconFan, kind: "command"},
        {item: "0x0123", name: "Fan 3", icon: iconFan, kind: "command"},
        {item: "0x0124", name: "Auto", icon: iconAuto, kind: "command"},
        {item: "0x0125", name: "Cool", icon: iconSnow, kind: "switch"},
        {item: "0x0126", name: "Heat", icon: iconHeat, kind: "switch"}
    ]

    ItemState {
        id: itobj
        objectName: "mainItemState"
        onWiFiStatusSignal: {
            mainPage.wifiState = status
            if (typeof itobj.wifiStatusChanged === "function")
                itobj.wifiStatusChanged(status)
        }
    }

    function partsRun(tile) {
        return tile.parts.some(function (item) { return itobj.GetItemState(item) === 1 })
    }

    function shownOn(tile, state) {
        return tile.kind === "power" ? state === 0 && partsRun(tile) : state === 1
    }

    // Switching the air conditioner on brings back the fan gear and valve it
    // had when it was switched off; with nothing to bring back it starts on
    // fan gear 1.
    function tap(tile) {
        itobj.PlayKeySound()
        var state = itobj.GetItemState(tile.item)
        if (tile.kind === "switch") {
            itobj.SetItemState(tile.item, state === 1 ? 0 : 1)
        } else if (tile.kind === "power") {
            if (shownOn(tile, state)) {
                itobj.SetItemState(tile.item, 1)
            } else {
                if (state !== 0)
                    itobj.SetItemState(tile.item, 0)
                if (!partsRun(tile))
                    itobj.SetItemState(tile.parts[0], 1)
            }
        } else {
            itobj.SetItemState(tile.item, 1)
        }
        pollTick++
    }

    // The code that the demo's meetings all take (the meeting card asks for
    // it; the page never shows it).
    readonly property string demoMeetingCode: "2580"

    // Books a meeting that starts in an hour and lasts an hour (up to the
    // end of its day), as a booking page would; the screensaver's clock
    // then shows its card and asks for its code.
    function bookMeeting() {
        itobj.PlayKeySound()
        var start = new Date(Date.now() + 3600 * 1000)
        var end = new Date(start.getTime() + 3600 * 1000)
        var endTime = end.getDate() === start.getDate() ? Qt.formatTime(end, "hh:mm") : "23:59"
        itobj.doAddMeetingCustomSlot("Demo meeting", Qt.formatDate(start, "yyyy-MM-dd"),
                                     Qt.formatTime(start, "hh:mm"), endTime, "Reception",
                                     demoMeetingCode)
        pollTick++
    }

    function readClimate() {
        var temp = itobj.GetArcCurrTemp("0x05", 1)
        var humi = itobj.GetArcCurrHumi("0x05", 1)
        roomClimate = (temp / 10).toFixed(1) + " °C   " + (humi / 10).toFixed(1) + " %"
    }

    function doCallBackWord(msg) {
        console.log("msg = " + msg)
    }

    Timer {
        interval: 500
        running: true
        repeat: true
        onTriggered: mainPage.pollTick++
    }

    Timer {
        interval: 2000
        running: true
        repeat: true
        triggeredOnStart: true
        onTriggered: mainPage.readClimate()
    }

    Timer {
        interval: 30000
        running: true
        repeat: true
        onTriggered: {
            if (typeof itobj.onNetWorkSlot === "function")
                itobj.onNetWorkSlot()
        }
    }

    Timer {
        interval: 1000
        running: true
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            var now = new Date()
            clock.text = Qt.formatTime(now, "hh:mm")
            date.text = Qt.formatDate(now, "yyyy-MM-dd")
        }
    }

    Text {
        id: clock
        x: 24
        y: 18
        color: "#FFFFFF"
        font.pixelSize: 56
        font.bold: true
    }

    Text {
        id: date
        x: 214
        y: 28
        color: "#A0AAB4"
        font.pixelSize: 22
    }

    Text {
        x: 214
        y: 60
        color: "#33FFCC"
        font.pixelSize: 22
        text: mainPage.roomClimate
    }

    Text {
        x: 520
        y: 30
        color: mainPage.wifiState === "COMPLETED" ? "#33FFCC" : "#5A646E"
        font.family: "FontAwesome"
        font.pixelSize: 40
        text: mainPage.iconWifi
    }

    // A button of the page: an icon on a rounded panel, lit while pressed.
    component IconButton: Rectangle {
        id: button
        property string icon: ""
        property int iconSize: 44
        signal clicked
        radius: 8
        color: area.pressed ? "#33FFCC" : "#2A3038"
        Text {
            anchors.centerIn: parent
            color: "#FFFFFF"
            font.family: "FontAwesome"
            font.pixelSize: button.iconSize
            text: button.icon
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    // Opens the clock and the calendar.
    IconButton {
        objectName: "clockButton"
        x: 410
        y: 14
        width: 96
        height: 90
        icon: mainPage.iconClock
        onClicked: {
            itobj.PlayKeySound()
            Support.goDoWithParamAndCallbackFun("ScreenSaverPageView.qml", clockHost,
                                               mainPage.doCallBackWord, "clock")
        }
    }

    IconButton {
        objectName: "settingsButton"
        x: 600
        y: 14
        width: 100
        height: 90
        icon: mainPage.iconSettings
        onClicked: Support.goDoWithParamAndCallbackFun("InputPasswordPage.qml", pageHost,
                                                      mainPage.doCallBackWord, "mainpage")
    }

    Repeater {
        model: mainPage.tiles
        delegate: Rectangle {
            id: tile
            readonly property var entry: modelData
            readonly property int itemState: {
                mainPage.pollTick
                return itobj.GetItemState(entry.item)
            }
            readonly property bool on: {
                mainPage.pollTick
                return mainPage.shownOn(entry, itemState)
            }
            objectName: "tile_" + entry.item
            x: 12 + 176 * (index % 4)
            y: 120 + 136 * Math.floor(index / 4)
            width: 168
            height: 128
            radius: 8
            color: on ? "#33FFCC" : (itemState === 2 ? "#4A4A52" : "#2A3038")

            Text {
                x: 16
                y: 14
                color: tile.on ? "#10161C" : "#FFFFFF"
                font.family: "FontAwesome"
                font.pixelSize: 40
                text: tile.entry.icon
            }
            Text {
                x: 96
                y: 22
                color: tile.on ? "#10161C" : "#A0AAB4"
                font.pixelSize: 20
                font.bold: true
                objectName: "stateText"
                text: tile.itemState === 2 ? "?" : (tile.on ? "ON" : "OFF")
            }
            Text {
                x: 16
                y: 80
                width: 144
                elide: Text.ElideRight
                color: tile.on ? "#10161C" : "#FFFFFF"
                font.pixelSize: 20
                text: tile.entry.name
            }
            MouseArea {
                anchors.fill: parent
                onClicked: mainPage.tap(tile.entry)
            }
        }
    }

    Rectangle {
        id: meetingTile
        objectName: "meetingTile"
        readonly property int meetings: {
            mainPage.pollTick
            return itobj.GetMeetingCount()
        }
        x: 12 + 176 * 3
        y: 120 + 136 * 3
        width: 168
        height: 128
        radius: 8
        color: meetingArea.pressed ? "#33FFCC" : "#2A3038"
        Text {
            x: 16
            y: 14
            color: "#FFFFFF"
            font.family: "FontAwesome"
            font.pixelSize: 40
            text: "\uf073"
        }
        Text {
            x: 96
            y: 22
            color: "#A0AAB4"
            font.pixelSize: 20
            font.bold: true
            text: meetingTile.meetings
        }
        Text {
            x: 16
            y: 80
            width: 144
            elide: Text.ElideRight
            color: "#FFFFFF"
            font.pixelSize: 20
            objectName: "meetingTitle"
            text: "Book meeting"
        }
        MouseArea {
            id: meetingArea
            anchors.fill: parent
            onClicked: mainPage.bookMeeting()
        }
    }

    // The clock and the calendar, over the whole page while they are open.
    // The way back sits where neither page draws: left of the analog clock
    // and of the calendar's month buttons.
    Item {
        id: clockHost
        objectName: "clockHost"
        anchors.fill: parent
        visible: children.length > 1

        IconButton {
            objectName: "clockBackButton"
            z: 1
            x: 6
            y: 150
            width: 66
            height: 76
            icon: mainPage.iconBack
            iconSize: 36
            onClicked: {
                for (var i = clockHost.children.length - 1; i >= 0; --i) {
                    if (clockHost.children[i].objectName === "ScreenSaverPageView")
                        clockHost.children[i].destroy()
                }
            }
        }
    }

    // The pages opened from here are children of this item, above the tiles.
    // When the administrator pages close, whatever they changed is saved.
    Item {
        id: pageHost
        objectName: "pageHost"
        anchors.fill: parent
        property int pages: 0
        onChildrenChanged: {
            if (children.length < pages)
                itobj.cfg_SaveConfigFile()
            pages = children.length
        }
    }
}
