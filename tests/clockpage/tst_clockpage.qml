// The screensaver's clock page at a stopped wall clock (Saturday 2024-02-10
// 08:05:09 local time, the lunar new year's day): digit images, date and
// lunar texts, the hands drawn in local time, and the meeting card that
// takes the clock's place while a meeting is booked.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    TestCase {
        id: testCase
        name: "ClockPage"
        when: windowShown

        SignalSpy { id: codeSpy; signalName: "qmlSignal" }

        property var page: null

        // The cases run in name order; the meetings booked by the last two stay
        // booked, in the store that every ItemState shares.
        function init() {
            page = createTemporaryObject(Qt.createComponent("qrc:/ClockPage.qml"), root)
            verify(page !== null)
            codeSpy.target = page
            codeSpy.clear()
        }

        function child(name) {
            var item = findChild(page, name)
            verify(item !== null, name)
            return item
        }

        function imageName(item) {
            var s = String(item.source)
            return s.substring(s.lastIndexOf("/") + 1)
        }

        function pixel(x, y) {
            return grabImage(page).pixel(x, y)
        }

        // Colours of images, of the rig and texts, compared by value.
        function sameColour(a, b) {
            return Qt.colorEqual(String(a), String(b))
        }

        function test_1_digitsDateAndLunarTextsShowTheLocalTime() {
            compare(imageName(child("hourTens")), "private_t_0.png")
            compare(imageName(child("hourUnits")), "private_t_8.png")
            compare(imageName(child("minuteTens")), "private_t_0.png")
            compare(imageName(child("minuteUnits")), "private_t_5.png")
            compare(child("dateText").text, "2024-02-10")
            compare(child("lunarText").text, "周六 正月")
            // The date ends 10 pixels before the second text.
            compare(child("dateText").x + child("dateText").width, child("lunarText").x - 10)
        }

        function test_2_handsAreDrawnInLocalTime() {
            verify(child("analogClock").visible)
            verify(!child("meetingCard").visible)
            // 08:05 puts the hour hand at 242.5 degrees; 100 pixels out from the
            // centre (359, 319) of the page it crosses (270, 365).
            tryVerify(function () { return sameColour(pixel(270, 365), "#33FFCC") }, 5000,
                      "hour hand at 242.5 degrees")
            // The minute hand (30.9 degrees) 150 pixels out, the second hand
            // (54 degrees) 200 pixels out.
            verify(sameColour(pixel(439, 199), "#33FFCC"), "minute hand")
            verify(sameColour(pixel(359 + 162, 319 - 118), "#ccffcc"), "second hand")
            // Where the hour hand would stand at 02:20 (the time in UTC under
            // the Kathmandu zone) or at 00:05 (UTC under Shanghai) lies dial.
            var dial = KelvaraRig.placeholderColor("private_dial_plate.png")
            verify(sameColour(pixel(359 + 94, 319 - 34), dial), "no hand at 70 degrees")
            verify(sameColour(pixel(359 + 4, 319 - 100), dial), "no hand at 2.5 degrees")
            verify(!store.GetMeetingCount())
            verify(!page.getShowAttrFunction("Hello for C++"))
        }

        function test_3_bookedMeetingReplacesTheClockAndATapSendsItsCode() {
            verify(!page.getShowAttrFunction("Hello for C++"))
            store.AddMeeting(0, "<b>Budget</b> review", "2024-02-11", "09:30", "10:15", "Li", "4711")
            tryVerify(function () { return page.getShowAttrFunction("Hello for C++") }, 1500)
            verify(child("meetingCard").visible)
            verify(!child("analogClock").visible)
            // The theme is shown as written, not as markup.
            compare(child("themeText").text, "<b>Budget</b> review")
            compare(child("themeText").textFormat, Text.PlainText)
            compare(child("dateText").text, "2024-02-10") // the page's own date stays
            var card = child("meetingCard")
            compare(findChild(card, "dateText").text, "2024-02-11")
            compare(findChild(card, "timeText").text, "09:30 - 10:15")
            verify(sameColour(pixel(78 + 20, 38 + 161 + 20),
                              KelvaraRig.placeholderColor("private_screen_protection_meeting_title.png")))

            mouseClick(card, 281, 500)
            compare(codeSpy.count, 1)
            compare(codeSpy.signalArguments[0][0], "4711")
        }

        // The card is the earliest meeting's: one booked ahead of the shown
        // one takes its place while the page is up, and a tap sends its code.
        function test_4_cardFollowsTheEarliestMeeting() {
            compare(store.GetMeetingCount(), 1)
            var theme = child("themeText")
            tryCompare(theme, "text", "<b>Budget</b> review", 1500)
            compare(store.AddMeeting(0, "Stand-up", "2024-02-10", "18:00", "18:15", "Wang", "1357"), 0)
            tryCompare(theme, "text", "Stand-up", 1500)
            var card = child("meetingCard")
            compare(findChild(card, "dateText").text, "2024-02-10")
            compare(findChild(card, "timeText").text, "18:00 - 18:15")
            mouseClick(card, 281, 300)
            compare(codeSpy.count, 1)
            compare(codeSpy.signalArguments[0][0], "1357")
        }
    }
}
