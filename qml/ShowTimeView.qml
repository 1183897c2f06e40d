// One row of the timer list: the time, the days as marks (the first day
// with its full name, the days after it as numerals, commas between) and
// the on/off switch. A tap on the row outside the switch sends itemClicked;
// the switch flips switchStates and sends clicked with the new value.
import QtQuick 2.12
import "support.js" as Support

Item {
    id: row
    width: 720
    height: 160

    property string cur_time: "08:45"
    property string dayList: ""
    property bool switchStates: false
    property string firstSource: ""
    property var weekList: new Support.List()
    property var weekImgSource: new Support.List()

    signal clicked(var state)
    signal itemClicked

    // The numerals of Tuesday .. Sunday, the days that follow the first.
    readonly property var followImages: ["private_two.png", "private_three.png", "private_four.png",
                                         "private_five.png", "private_six.png", "private_seven.png"]

    // Which marks show and which carry a comma: every shown mark but the
    // last one has one.
    property bool firstShown: false
    property var followShown: [false, false, false, false, false, false]
    property int lastShown: -1

    function showDays() {
        var characters = new Support.List()
        Support.stringSplitFun(characters, dayList, "")
        weekList = Support.initWeekShow(characters)
        weekImgSource = Support.initWeekSource()
        var first = Support.firstNumber
        // A week text without a day from 1 to 7 shows no first day.
        firstShown = first >= 0 && first <= 6
        firstSource = firstShown ? Support.getFirstDaySource(weekImgSource, first) : ""
        var shown = []
        var last = firstShown ? 0 : -1
        for (var day = 1; day <= 6; ++day) {
            var followOn = weekList.get(day) === 0
            shown.push(followOn)
            if (followOn)
                last = day
        }
        followShown = shown
        lastShown = last
    }

    onDayListChanged: showDays()
    Component.onCompleted: showDays()

    MouseArea {
        anchors.fill: parent
        onClicked: row.itemClicked()
    }

    Text {
        objectName: "timeText"
        x: 68
        y: 27
        width: 140
        height: 44
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: "黑体"
        font.pixelSize: 50
        font.bold: true
        color: "#FFFFFF"
        text: row.cur_time
    }

    Row {
        objectName: "dayMarks"
        x: 68
        y: 27 + 44 + 30
        height: 28
        spacing: 10

        WeekRect {
            objectName: "firstMark"
            width: 71
            visible: row.firstShown
            weekSource: row.firstSource
            isShowComma: row.lastShown > 0
        }

        Repeater {
            model: 6
            WeekRect {
                objectName: "followMark" + (index + 2)
                width: 41
                visible: row.followShown[index]
                weekSource: row.followImages[index]
                isShowComma: index + 1 < row.lastShown
            }
        }
    }

    OnoffButton {
        id: switchButton
        objectName: "switchButton"
        x: 520
        y: 43
        width: 144
        height: 75
        // The Wi-Fi switch's rule: "private_on.png" at rest, its pressed
        // image "private_off.png" while the timer is on.
        nomal_Image: "private_on.png"
        press_Image: "private_off.png"
        state: row.switchStates ? "press" : "nomal"
        onClicked: {
            row.switchStates = state === "press"
            row.clicked(row.switchStates)
        }
    }

    Image {
        x: 14
        y: 160
        width: 690
        source: "private_separation.png"
    }
}
