// One row of the meeting list: the theme, and the date with the start and
// end time. The theme comes from whoever booked the meeting: shown as plain
// text, never as markup.
import QtQuick 2.12

Item {
    id: row
    width: 720
    height: 160

    property string meeting_theme: ""
    property string meeting_date: "10.29"
    property string meeting_start_time: "08:45"
    property string meeting_end_time: "10:30"

    signal clicked(var state)
    signal itemClicked

    MouseArea {
        anchors.fill: parent
        onClicked: row.itemClicked()
    }

    Image {
        x: 94
        y: 25
        source: "private_icon_subject.png"
    }

    Text {
        id: themeText
        objectName: "themeText"
        x: 178
        y: 27
        width: row.width - x
        height: 44
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.family: "黑体"
        font.pixelSize: 35
        font.bold: true
        color: "#FFFFFF"
        text: row.meeting_theme
    }

    Image {
        x: 122
        y: 96
        source: "private_icon_time.png"
    }

    Text {
        objectName: "timeText"
        x: 217
        anchors.top: themeText.bottom
        anchors.topMargin: 27
        width: row.width - x
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "黑体"
        font.pixelSize: 30
        font.bold: true
        color: "#FFFFFF"
        text: row.meeting_date + "  " + row.meeting_start_time + "-" + row.meeting_end_time
    }

    Image {
        x: 14
        y: 160
        width: 690
        source: "private_separation.png"
    }
}
