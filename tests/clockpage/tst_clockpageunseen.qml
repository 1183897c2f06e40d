// The clock page while nobody can see it: in the dark (backlight off) it
// draws nothing and with its window hidden it refreshes nothing, yet the
// moment it can be seen again it shows the present, and the screensaver's
// question at wake-up is answered from the meeting list as it is now.
import QtQuick 2.12
import QtQuick.Window 2.2
import QtTest 1.2
import ItemState 1.0

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    // The screensaver's clock window stands apart from the test's own.
    Window {
        id: clockWindow
        width: 720
        height: 720
        visible: false
    }

    TestCase {
        name: "ClockPageUnseen"
        when: windowShown

        SignalSpy { id: paints; signalName: "paint" }

        property var page: null

        // The cases run in name order; their meetings stay booked in the
        // store that every ItemState shares.
        function init() {
            clockWindow.visible = true
            page = createTemporaryObject(Qt.createComponent("qrc:/ClockPage.qml"),
                                         clockWindow.contentItem)
            verify(page !== null)
            paints.target = findChild(page, "hands")
            paints.clear()
        }

        function cleanup() {
            clockWindow.visible = false
        }

        function card() {
            return findChild(page, "meetingCard")
        }

        function test_1_darkPageDrawsNothingAndDrawsAgainWhenLit() {
            tryVerify(function () { return paints.count > 0 }, 5000, "the hands are drawn")
            page.backlightOn = false
            paints.clear()
            // The hands turn once a second; at most a drawing asked for just
            // before the light went off may still come.
            wait(3500)
            verify(paints.count <= 1, "drawings in the dark: " + paints.count)
            paints.clear()
            page.backlightOn = true
            tryVerify(function () { return paints.count > 0 }, 5000, "drawn as the light comes back")
        }

        function test_2_wakeUpQuestionAndLitPageSeeTheMeetingBookedInTheDark() {
            page.backlightOn = false
            compare(store.GetMeetingCount(), 0)
            store.AddMeeting(0, "Review", "2030-01-02", "09:30", "10:15", "Li", "4711")
            // Asked before the light comes back (screensaver setting off).
            verify(page.getShowAttrFunction("Hello for C++"))
            page.backlightOn = true
            verify(card().visible)
            compare(findChild(card(), "themeText").text, "Review")
        }

        function test_3_hiddenPageRefreshesNothingAndIsCurrentAsItShows() {
            clockWindow.visible = false
            compare(findChild(card(), "themeText").text, "Review")
            store.AddMeeting(0, "Stand-up", "2030-01-01", "08:00", "08:15", "Wang", "1357")
            // Two turns of the page's 500 ms refresh.
            wait(1500)
            compare(findChild(card(), "themeText").text, "Review", "refreshed while hidden")
            clockWindow.visible = true
            compare(findChild(card(), "themeText").text, "Stand-up")
            compare(findChild(card(), "dateText").text, "2030-01-01")
        }
    }
}
