// The card of the next meeting on the clock page. All of it can be tapped.
// Theme and times come from whoever booked the meeting: they are shown as
// plain text, never as markup.
import QtQuick 2.12

Rectangle {
    id: card
    width: 562
    height: 562
    color: "transparent"

    property string mTheme: ""
    property string mDate: ""
    property string mStartTime: ""
    property string mEndTime: ""

    signal clickedCallBack

    Image {
        x: 0
        y: 161
        source: "private_screen_protection_meeting_title.png"
    }

    Image {
        x: 0
        y: 298
        source: "private_screen_protection_meeting_time.png"
    }

    component CardText: Text {
        x: 175
        width: card.width - x
        height: 44
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.family: "黑体"
        font.bold: true
        color: "#00FFD8"
    }

    CardText {
        objectName: "themeText"
        y: 153
        font.pixelSize: 40
        elide: Text.ElideRight
        text: card.mTheme
    }

    CardText {
        objectName: "dateText"
        y: 290
        font.pixelSize: 37
        text: card.mDate
    }

    CardText {
        objectName: "timeText"
        y: 364
        font.pixelSize: 37
        text: card.mStartTime + " - " + card.mEndTime
    }

    MouseArea {
        anchors.fill: parent
        onClicked: card.clickedCallBack()
    }
}
