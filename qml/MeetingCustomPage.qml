// The pending meetings, earliest first, read-only. The list fills when the
// page opens and again when its own ItemState books a meeting.
import QtQuick 2.12
import ItemState 1.0

Item {
    id: meetingRect
    objectName: "MeetingCustomPage"
    width: 720
    height: 720

    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg, string source, string pageName)

    ItemState {
        id: itobj
        onUpDataMeetingListSignal: meetingRect.fillList()
    }

    ListModel {
        id: meetingModel
    }

    function fillList() {
        meetingModel.clear()
        var n = itobj.GetMeetingCount()
        console.log("count = " + n)
        for (var i = 0; i < n; ++i) {
            meetingModel.append({"timerIndex": itobj.GetMeetingTimerIndex(i),
                                 "theme": itobj.GetMeetingTheme(i),
                                 "date": itobj.GetMeetingDate(i),
                                 "startTime": itobj.GetMeetingStartTime(i),
                                 "endTime": itobj.GetMeetingEndTime(i)})
        }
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
            meetingRect.callBack("", "", meetingRect.commonParam)
            meetingRect.destroy()
        }
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 66
        source: "private_list_conference.png"
    }

    Image {
        id: separation
        x: 14
        y: 220
        width: 690
        visible: meetingModel.count > 0
        source: "private_separation.png"
    }

    ListView {
        objectName: "meetingList"
        x: 0
        anchors.top: separation.bottom
        width: 720
        height: 480
        clip: true
        model: meetingModel

        delegate: ShowMeetingView {
            objectName: "meetingRow" + index
            width: 720
            height: 160
            meeting_theme: model.theme
            meeting_date: model.date
            meeting_start_time: model.startTime
            meeting_end_time: model.endTime
        }
    }
}
