// The weekly timers: up to three, each a row with its time, its days and
// an on/off switch. A tap on a row leads through the device choice page to
// the time and day page; the add button makes a new timer with fixed
// defaults and turns grey at the third.
//
// Rows address their timers by the timers' own index in the store, which
// also holds the meetings' dated timers. The timer engine removes expired
// dated timers while the page is open: the list then fills again.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Item {
    id: timingRect
    objectName: "TimingPage"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    readonly property int maxTimers: 3
    property bool isFull: false

    signal callBack(string msg, string source, string pageName)

    ItemState {
        id: itobj
        onUpDataTimerListSignal: timingRect.fillList()
    }

    ListModel {
        id: timerModel
    }

    function fillList() {
        timerModel.clear()
        var n = itobj.GetTimerTotalCount()
        for (var i = 0; i < n; ++i) {
            if (itobj.GetTimerType(i) !== 0)
                continue
            timerModel.append({"time": itobj.GetTimerTime(i), "list": itobj.GetTimerWeek(i),
                               "state": itobj.GetTimerState(i), "timerIndex": i})
        }
        isFull = itobj.GetTimerCount() >= maxTimers
    }

    function addTimer() {
        var n = itobj.GetTimerCount()
        if (n >= maxTimers)
            return
        itobj.AddTimer(n, 0, 0, "clock", "2018-12-18", "08:00", "1:2:3:4:5", false)
        fillList()
    }

    function openTimer(timerIndex, time, week) {
        itobj.SetCurTimerIndex(timerIndex)
        Support.goDoWithParamAndCallbackFun("ChooseDevicesPage.qml", timingRect,
                                           function (dayList, timeStr) { timingRect.fillList() },
                                           time + "&" + week)
    }

    Component.onCompleted: fillList()

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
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
        onClicked: {
            timingRect.callBack("", "", timingRect.commonParam)
            timingRect.destroy()
        }
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        source: "private_time_title.png"
    }

    ClickButton {
        objectName: "addButton"
        x: 554
        y: 0
        width: 164
        height: 172
        nomal_Image: timingRect.isFull ? "private_add_disable.png" : "private_add_normal.png"
        hover_Image: timingRect.isFull ? "private_add_disable.png" : "private_add_focus.png"
        press_Image: timingRect.isFull ? "private_add_disable.png" : "private_add_focus.png"
        onClicked: timingRect.addTimer()
    }

    Image {
        id: separation
        objectName: "separation"
        x: 14
        y: 220
        width: 690
        visible: timerModel.count > 0
        source: "private_separation.png"
    }

    ListView {
        id: timerList
        objectName: "timerList"
        x: 0
        anchors.top: separation.bottom
        width: 720
        height: 480
        clip: true
        orientation: ListView.Vertical
        snapMode: ListView.NoSnap
        boundsBehavior: Flickable.StopAtBounds
        model: timerModel

        delegate: ShowTimeView {
            objectName: "timerRow" + index
            width: 720
            height: 160
            cur_time: model.time
            dayList: model.list
            switchStates: model.state
            onClicked: {
                itobj.SetTimerState(model.timerIndex, state)
                timerModel.setProperty(index, "state", state)
            }
            onItemClicked: timingRect.openTimer(model.timerIndex, model.time, model.list)
        }
    }
}
