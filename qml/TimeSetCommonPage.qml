// One stepper of the date and time page: an up button, the value in digit
// images, a down button. Two digits (type 1: month, day, hour, minute,
// second, in secondData and thirdData) or four (type 0: the year). Each
// step wraps round at the ends of the stepper's range and sends
// dataChenged.
import QtQuick 2.12

Item {
    id: stepper
    width: 110
    height: 254

    property int type: 1
    // The last day of the month, for the day stepper.
    property int maxDays: 31
    property int firstData: 2
    property int secondData: 0
    property int thirdData: 1
    property int fourthData: 8

    signal dataChenged

    readonly property int value: type === 0
        ? firstData * 1000 + secondData * 100 + thirdData * 10 + fourthData
        : secondData * 10 + thirdData

    function lowest() {
        if (objectName === "month" || objectName === "day")
            return 1
        return 0
    }

    function highest() {
        switch (objectName) {
        case "year": return 9999
        case "month": return 12
        case "day": return maxDays
        case "hour": return 23
        default: return 59
        }
    }

    function setValue(v) {
        if (type === 0) {
            firstData = Math.floor(v / 1000) % 10
            secondData = Math.floor(v / 100) % 10
            thirdData = Math.floor(v / 10) % 10
            fourthData = v % 10
        } else {
            secondData = Math.floor(v / 10) % 10
            thirdData = v % 10
        }
    }

    // Takes the digits of a text such as "2018" or "05".
    function setDigits(text) {
        setValue(parseInt(text, 10))
    }

    function stepUp() {
        setValue(value >= highest() ? lowest() : value + 1)
        dataChenged()
    }

    function stepDown() {
        setValue(value <= lowest() ? highest() : value - 1)
        dataChenged()
    }

    // The value as the clock's date text wants it: no leading zero for two
    // digits, all four for the year.
    function getSetupValue() {
        if (type === 0)
            return "" + firstData + secondData + thirdData + fourthData
        return secondData === 0 ? "" + thirdData : "" + secondData + thirdData
    }

    function digitImage(d) {
        if (d >= 10)
            d = 0
        else if (d < 0)
            d = 9
        return "private_set_time_" + d + ".png"
    }

    ClickButton {
        objectName: "upButton"
        x: 0
        y: 0
        width: 110
        height: 110
        nomal_Image: "private_up_mormal.png"
        hover_Image: "private_up_focus.png"
        press_Image: "private_up_focus.png"
        onClicked: stepper.stepUp()
    }

    Row {
        objectName: "digits"
        anchors.centerIn: parent
        height: 44

        Image {
            objectName: "firstDigit"
            visible: stepper.type === 0
            source: stepper.digitImage(stepper.firstData)
        }
        Image {
            objectName: "secondDigit"
            source: stepper.digitImage(stepper.secondData)
        }
        Image {
            objectName: "thirdDigit"
            source: stepper.digitImage(stepper.thirdData)
        }
        Image {
            objectName: "fourthDigit"
            visible: stepper.type === 0
            source: stepper.digitImage(stepper.fourthData)
        }
    }

    ClickButton {
        objectName: "downButton"
        x: 0
        y: 144
        width: 110
        height: 110
        nomal_Image: "private_reduce_mormal.png"
        hover_Image: "private_reduce_focus.png"
        press_Image: "private_reduce_focus.png"
        onClicked: stepper.stepDown()
    }
}
