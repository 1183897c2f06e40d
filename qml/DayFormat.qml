// How one day cell of the month grid is drawn: in the upper two thirds the
// today mark, the selection mark and the day number, in the lower third the
// lunar text (a festival, a solar term, a lunar month or day).
import QtQuick 2.12

Item {
    id: format

    property string dateValue: ""
    property string lunarValue: ""
    property string dateColor: "white"
    property string lunarColor: "white"
    property bool today: false
    property bool selected: false

    Item {
        id: upper
        width: format.width
        height: format.height * 2 / 3

        Image {
            objectName: "todayMark"
            anchors.centerIn: parent
            width: upper.height
            height: upper.height
            source: "private_today.png"
            visible: format.today
        }

        Image {
            objectName: "selectMark"
            anchors.centerIn: parent
            width: upper.height
            height: upper.height
            source: "private_the_same_day.png"
            visible: format.selected
        }

        Text {
            objectName: "dayNumber"
            anchors.centerIn: parent
            font.pixelSize: 32
            font.bold: true
            color: format.dateColor
            text: format.dateValue
        }
    }

    Text {
        objectName: "lunarText"
        y: upper.height
        width: format.width
        height: format.height - upper.height
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: format.lunarColor
        text: format.lunarValue
    }
}
