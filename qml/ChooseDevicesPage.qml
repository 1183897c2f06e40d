// Which devices a timer switches, and in which state: one row per device of
// the bundles' device list, ticked for the devices that the timer holds
// now. Confirm replaces the timer's devices by the ticked rows and opens the
// time and day page of the timer.
//
// The count of ticked rows is counted again on every change, so confirm is
// enabled exactly while a row is ticked. The page writes only while the
// current timer index still names a timer of the kind it was opened for:
// the timer engine removes expired dated timers while pages are open, and
// the index follows such removals (cleared when its own timer went).
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Item {
    id: chooseRect
    objectName: "ChooseDevicesPage"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    property var devicesListModel: null
    property int devicesCount: 0
    // The kind (type) of the timer the page was opened for; -1: none.
    property int timerType: -1

    signal callBack(string dayList, string timeStr)

    ItemState {
        id: itobj
    }

    // A new instance of the bundles' device list, or null without it.
    function createDevicesModel() {
        var component = Qt.createComponent("DevicesListModel.qml")
        if (component.status !== Component.Ready) {
            console.log("no list model DevicesListModel:", component.errorString().trim())
            return null
        }
        var model = component.createObject(chooseRect)
        if (model === null)
            console.log("no list model DevicesListModel: it could not be created")
        return model
    }

    function rowCount() {
        return (devicesListModel === null || devicesListModel.count === undefined)
                ? 0 : devicesListModel.count
    }

    function countTicked() {
        var n = 0
        for (var i = 0; i < rowCount(); ++i) {
            if (devicesListModel.get(i).chooseState === 1)
                ++n
        }
        devicesCount = n
    }

    function namesATimer(t) {
        return t >= 0 && t < itobj.GetTimerTotalCount()
    }

    // The state row s of a device row, or null when the row has none such.
    function stateRow(row, s) {
        var states = row.attributes
        if (states === null || states === undefined || states.count === undefined
                || s < 0 || s >= states.count)
            return null
        return states.get(s)
    }

    // Ticks the rows of the devices that the current timer holds, before the
    // list shows the model: its rows then start in their final state.
    function markTimerDevices(model) {
        var t = itobj.GetCurTimerIndex()
        timerType = namesATimer(t) ? itobj.GetTimerType(t) : -1
        if (model === null)
            return
        var n = itobj.GetDevicesListCount(t)
        for (var k = 0; k < n; ++k) {
            var i = itobj.GetDeviceIndex(t, k)
            // The bundle's list may have changed since the timer was set.
            if (i < 0 || model.count === undefined || i >= model.count)
                continue
            model.setProperty(i, "chooseState", 1)
            model.setProperty(i, "currentState", itobj.GetDeviceCurState(t, k))
        }
    }

    function onRowCallBack(i, cb, j) {
        devicesListModel.setProperty(i, "chooseState", cb)
        devicesListModel.setProperty(i, "currentState", j)
        countTicked()
    }

    function passOn(dayList, timeStr) {
        chooseRect.callBack(dayList, timeStr)
        chooseRect.destroy()
    }

    function confirm() {
        countTicked()
        if (devicesCount === 0)
            return
        var t = itobj.GetCurTimerIndex()
        if (!namesATimer(t) || itobj.GetTimerType(t) !== timerType) {
            console.log("timer", t, "is gone: its devices are not changed")
            passOn("", "")
            return
        }
        var actions = []
        for (var i = 0; i < rowCount(); ++i) {
            var row = devicesListModel.get(i)
            if (row.chooseState !== 1)
                continue
            var a = stateRow(row, row.currentState)
            if (a !== null)
                actions.push({index: i, itemid: a.itemid, status: a.status, attr: a.attr,
                              state: row.currentState})
        }
        if (actions.length === 0)
            return
        itobj.ClearDevicesList(t)
        for (var k = 0; k < actions.length; ++k) {
            var action = actions[k]
            itobj.AddTimerDevice(t, action.index, action.itemid, action.status, action.attr,
                                 action.state)
        }
        if (timerType === 0) {
            itobj.SetWeekList(itobj.GetTimerWeek(t))
            Support.goDoWithParamAndCallbackFun("EditTimePage.qml", chooseRect, chooseRect.passOn,
                                               chooseRect.commonParam)
        } else {
            Support.goDoWithParamAndCallbackFun("EditMeetingTimePage.qml", chooseRect,
                                               chooseRect.passOn, chooseRect.commonParam)
        }
    }

    Component.onCompleted: {
        var model = createDevicesModel()
        markTimerDevices(model)
        devicesListModel = model
        countTicked()
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    HeaderView {
        id: header
        objectName: "header"
        x: 0
        y: 0
        width: 720
        height: 60
        isListNull: chooseRect.devicesCount === 0
        onReturnCallBack: {
            if (msg === "confirm")
                chooseRect.confirm()
            else if (msg === "return")
                chooseRect.destroy()
        }
    }

    Image {
        id: separation
        anchors.horizontalCenter: parent.horizontalCenter
        y: 201
        width: 690
        source: "private_separation.png"
    }

    ListView {
        id: devicesView
        objectName: "devicesView"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: separation.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        width: 680
        clip: true
        orientation: ListView.Vertical
        model: chooseRect.devicesListModel

        delegate: DeviceItemDelegate {
            objectName: "deviceRow" + index
            width: 680
            height: 131
            chooseBoxState: model.chooseState
            textName: model.title
            curState: model.currentState
            attributesModel: model.attributes
            onCallBack: chooseRect.onRowCallBack(index, cbState, curIndex)
        }
    }
}
