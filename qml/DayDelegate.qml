// One day cell of the month grid: what it shows is set by the grid, a tap
// on it is reported with callBack.
import QtQuick 2.12

Item {
    id: cell

    property string curDateValue: ""
    property string curLunarValue: ""
    property string curDateColor: "white"
    property string curLunarColor: "white"
    property bool isCurDate: false
    property bool isSelect: false
    // 0 a day of the month before, 1 of the shown month, 2 of the month after.
    property int monthStatus: 1

    signal callBack

    DayFormat {
        anchors.fill: parent
        dateValue: cell.curDateValue
        lunarValue: cell.curLunarValue
        dateColor: cell.curDateColor
        lunarColor: cell.curLunarColor
        today: cell.isCurDate
        selected: cell.isSelect
    }

    MouseArea {
        anchors.fill: parent
        onClicked: cell.callBack()
    }
}
