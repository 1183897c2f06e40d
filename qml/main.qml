// The panel's window. It shows the splash for 2000 ms, hands the home that
// the resource bundles describe to the panel core while it loads, starts the
// serial bus and then opens the bundles' main page "Spagemain.qml".
//
// The five list models come from the bundles and are created here by name,
// so that a panel without bundles still opens its window and splash; every
// start step then runs over whatever the models hold.
import QtQuick 2.12
import QtQuick.Controls 2.12
import ItemState 1.0
import "support.js" as Support

ApplicationWindow {
    id: frmmain
    title: "kelvara"
    width: 720
    height: 720
    visible: true
    color: "#000000"

    property var itemstatus: null
    property var deviceslist: null
    property var scenelist: null
    property var grouplist: null
    property var devicesList: null

    ItemState {
        id: itobj
    }

    Image {
        id: splashImage
        objectName: "splashImage"
        x: 0
        y: 0
        width: 720
        height: 720
        source: "private_bg.png"
    }

    Text {
        id: splashText
        objectName: "splashText"
        anchors.centerIn: parent
        text: "中国智造，慧及全球"
        font.family: "FontAwesome"
        font.pointSize: 36
        color: "#3800ff"
    }

    Timer {
        id: splashTimer
        interval: 2000
        running: true
        repeat: false
        onTriggered: {
            Support.loadManager("Spagemain.qml", frmmain)
            splashImage.source = ""
            splashText.text = ""
        }
    }

    // The pages closed so far since the panel was left.
    property var idleReturned: []

    // Called by the screensaver when the panel has been left (the clock or
    // the dark screen came), again and again while it answers true, with the
    // pages it destroyed deleted in between. The code entry pages that bundle
    // pages opened close with everything above them, the topmost first and
    // each as its return closes it, so that the wake-up taps uncover the
    // main page and the next visit asks for the code again.
    function panelIdle() {
        // The main page, made with the window as its parent, sits in the
        // window's root item beside the content item of this window.
        var top = frmmain.contentItem
        while (top.parent !== null)
            top = top.parent
        if (Support.closeTopCodePage(top, idleReturned))
            return true
        idleReturned = []
        return false
    }

    // An instance of a list-model type of the bundles, or null when the
    // bundles do not provide it.
    function bundleModel(typeName) {
        var component = Qt.createComponent(typeName + ".qml")
        if (component.status !== Component.Ready) {
            console.log("no list model " + typeName + ":", component.errorString().trim())
            return null
        }
        var model = component.createObject(frmmain)
        if (model === null)
            console.log("no list model " + typeName + ": it could not be created")
        return model
    }

    function rowCount(model) {
        return (model === null || model === undefined || model.count === undefined) ? 0 : model.count
    }

    function rowsOf(row) {
        return (row === null || row === undefined) ? null : row.attributes
    }

    function startPanel() {
        var i, j, row, sub

        for (i = 0; i < rowCount(itemstatus); ++i) {
            row = itemstatus.get(i)
            itobj.InitItemLocalState(row.pageid, row.itemid, row.itemstatus, row.itemattr)
        }

        var sensorSeen = false
        for (i = 0; i < rowCount(deviceslist); ++i) {
            row = deviceslist.get(i)
            if (row.temperature_type !== undefined && row.temperature_type !== -1) {
                itobj.InitHumitureClass(row.deviceid, row.temperature_type, row.temperature_addr,
                                        row.datatype, row.decimallen)
                sensorSeen = true
            }
            sub = rowsOf(row)
            for (j = 0; j < rowCount(sub); ++j) {
                var item = sub.get(j)
                itobj.InitDeviceClass(row.title, row.deviceid, row.location, row.devicetype,
                                      item.itemid, item.gid, item.attr, item.privdata)
            }
        }
        if (sensorSeen)
            itobj.CreateHumitureClass()
        itobj.CreateDevicesClass()

        for (i = 0; i < rowCount(scenelist); ++i) {
            row = scenelist.get(i)
            sub = rowsOf(row)
            for (j = 0; j < rowCount(sub); ++j) {
                var step = sub.get(j)
                itobj.InitSceneClass(row.name, row.itemid, row.gid, row.season, row.index,
                                     step.deviceid, step.action, step.delay)
            }
        }
        itobj.CreateSceneClass()

        for (i = 0; i < rowCount(grouplist); ++i) {
            row = grouplist.get(i)
            sub = rowsOf(row)
            for (j = 0; j < rowCount(sub); ++j) {
                var member = sub.get(j)
                itobj.InitGroupClass(row.gid, row.gname, row.gtype, member.itemid, member.rtypr,
                                     member.rctrl)
            }
        }

        itobj.ComManagerStart()

        for (i = 0; i < rowCount(devicesList); ++i) {
            row = devicesList.get(i)
            sub = rowsOf(row)
            for (j = 0; j < rowCount(sub); ++j) {
                var choice = sub.get(j)
                itobj.InitDevicesList(row.title, row.chooseState, row.currentState,
                                      choice.modelData, choice.itemid, choice.status, choice.attr)
            }
        }
    }

    Component.onCompleted: {
        itemstatus = bundleModel("CtrlItemList")
        deviceslist = bundleModel("AllDevicesListModel")
        scenelist = bundleModel("SceneListModel")
        grouplist = bundleModel("GourpListModel")
        devicesList = bundleModel("DevicesListModel")
        startPanel()
    }
}
