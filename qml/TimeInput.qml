// Date and time field ("2018/5/1 8:05"). A text that does not read back as
// a real moment in exactly that form goes back to the last accepted one;
// the dot icon beside it sends clicked.
import QtQuick 2.12
import QtQuick.Controls 2.12

Rectangle {
    id: timeInput
    border.width: 1
    border.color: "#333"

    property alias strTime: field.text
    property string oldTime: ""
    property var locale: Qt.locale()

    signal clicked

    function checkTime() {
        var text = field.text
        var blank = text.indexOf(" ")
        var dateParts = (blank < 0 ? text : text.substring(0, blank)).split("/")
        var timeParts = (blank < 0 ? "" : text.substring(blank + 1)).split(":")
        var moment = new Date(Number(dateParts[0]), Number(dateParts[1]) - 1, Number(dateParts[2]),
                              Number(timeParts[0]), Number(timeParts[1]), 0)
        if (Qt.formatDateTime(moment, "yyyy/M/d H:mm") === text)
            oldTime = text
        else
            field.text = oldTime
    }

    TextField {
        id: field
        objectName: "timeField"
        width: timeInput.width - 25
        height: timeInput.height - 2
        background: Rectangle { radius: 2 }
        onEditingFinished: timeInput.checkTime()
    }

    Image {
        anchors.left: field.right
        y: 4
        width: 16
        height: 16
        source: "private_dot_focus.png"

        MouseArea {
            anchors.fill: parent
            onClicked: timeInput.clicked()
        }
    }
}
