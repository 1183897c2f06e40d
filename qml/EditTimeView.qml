// A two-digit stepper for hours (type 0, 00..23) or minutes (type 1,
// 00..59): up and down run round, the units carrying into the tens.
import QtQuick 2.12

Item {
    id: stepper
    width: 200
    height: 391

    property int type: 0
    property int hoursTens: 0
    property int hoursBits: 0
    // The two digits as text.
    readonly property string text: String(hoursTens) + String(hoursBits)

    readonly property int span: type === 0 ? 24 : 60

    // Shows value (any integer) within the stepper's range.
    function setValue(value) {
        var v = ((value % span) + span) % span
        hoursTens = Math.floor(v / 10)
        hoursBits = v % 10
    }

    function step(delta) {
        setValue(hoursTens * 10 + hoursBits + delta)
    }

    function digitImage(digit) {
        return "private_" + digit + ".png"
    }

    PressButton {
        objectName: "upButton"
        x: 0
        y: 0
        width: 200
        height: 160
        nomal_Image: "private_edit_add_normal.png"
        hover_Image: "private_edit_add_focus.png"
        press_Image: "private_edit_add_focus.png"
        onClicked: stepper.step(1)
    }

    ImagesButton {
        id: tensDigit
        objectName: "tensDigit"
        x: 72
        y: 171
        width: 28
        height: 44
        count: 10
        curr_index: stepper.hoursTens
        curr_Image: stepper.digitImage(stepper.hoursTens)
    }

    ImagesButton {
        id: unitsDigit
        objectName: "unitsDigit"
        x: tensDigit.x + tensDigit.width
        y: 171
        width: 28
        height: 44
        count: 10
        curr_index: stepper.hoursBits
        curr_Image: stepper.digitImage(stepper.hoursBits)
    }

    Image {
        objectName: "unitImage"
        x: unitsDigit.x + unitsDigit.width + 25
        y: 171
        source: stepper.type === 0 ? "private_hour.png" : "private_minute.png"
    }

    PressButton {
        objectName: "downButton"
        x: 0
        y: 231
        width: 200
        height: 160
        nomal_Image: "private_edit_sub_normal.png"
        hover_Image: "private_edit_sub_focus.png"
        press_Image: "private_edit_sub_focus.png"
        onClicked: stepper.step(-1)
    }
}
