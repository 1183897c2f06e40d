// The weekday names over the month grid, Sunday first; the weekend in red.
import QtQuick 2.12
import "support.js" as Support

Item {
    id: header
    width: 680
    height: 38

    Row {
        anchors.fill: parent

        Repeater {
            model: 7

            Text {
                objectName: "weekday_" + index
                width: header.width / 7
                height: header.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 36
                font.bold: true
                color: index === 0 ? "#FF0000" : (index === 6 ? "#CC0000" : "#FFFFFF")
                text: Support.getWeekDayName(index)
            }
        }
    }
}
