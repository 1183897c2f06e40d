// Stands in for the clock page: a meeting card that the test shows and taps.
import QtQuick 2.15

Rectangle {
    width: 720
    height: 720
    color: "navy"

    property bool meetingShown: false
    // Follows the backlight, as the real page's does.
    property bool backlightOn: true
    signal qmlSignal(string msg)

    function getShowAttrFunction(key) {
        return meetingShown
    }
    function tapMeetingCard(code) {
        qmlSignal(code)
    }
}
