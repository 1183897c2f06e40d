// The swipe view of the clock page and the calendar: it opens on the clock,
// a swipe moves one page, and every movement settles on a whole page.
import QtQuick 2.12
import QtTest 1.2

Item {
    id: root
    width: 720
    height: 720

    TestCase {
        id: testCase
        name: "ScreenSaverPageView"
        when: windowShown

        property var view: null
        property var pages: null

        function init() {
            view = createTemporaryObject(Qt.createComponent("qrc:/ScreenSaverPageView.qml"), root)
            verify(view !== null)
            pages = findChild(view, "pages")
            verify(pages !== null)
        }

        // A finger drawn across the page by dx pixels in ten steps of
        // stepMs each.
        function swipe(dx, stepMs) {
            var y = 300
            var x = dx < 0 ? 600 : 120
            mousePress(pages, x, y)
            for (var i = 1; i <= 10; ++i)
                mouseMove(pages, x + dx * i / 10, y, stepMs)
            mouseRelease(pages, x + dx, y, Qt.LeftButton, Qt.NoModifier, stepMs)
        }

        function settledOn(index) {
            tryVerify(function () { return !pages.moving && !pages.flicking && !pages.dragging }, 5000)
            tryCompare(pages, "contentX", index * 720, 5000)
            compare(pages.currentIndex, index)
        }

        function test_opensOnTheClockWithTheCalendarNextToIt() {
            compare(pages.count, 2)
            settledOn(0)
            var clock = findChild(view, "ClockPage")
            var calendar = findChild(view, "CalendarView")
            verify(clock !== null && calendar !== null)
            verify(clock.x < calendar.x)
            verify(findChild(clock, "analogClock").visible)
            compare(findChild(calendar, "monthLabel").text, "2024年2月")
        }

        function test_swipesMoveOnePageAndSettle_data() {
            return [
                {tag: "short drag to the left", moves: [-20], stepMs: 100, page: 0},
                {tag: "quick short swipe to the left", moves: [-60], stepMs: 15, page: 1},
                {tag: "swipe to the left", moves: [-400], stepMs: 15, page: 1},
                {tag: "slow drag of more than half a page", moves: [-400], stepMs: 100, page: 1},
                {tag: "two swipes to the left", moves: [-400, -400], stepMs: 15, page: 1},
                {tag: "left and back right", moves: [-400, 400], stepMs: 15, page: 0},
                {tag: "swipe to the right on the clock", moves: [400], stepMs: 15, page: 0},
                {tag: "left, then a short drag back", moves: [-400, 20], stepMs: 100, page: 1}
            ]
        }

        function test_swipesMoveOnePageAndSettle(data) {
            for (var i = 0; i < data.moves.length; ++i) {
                swipe(data.moves[i], data.stepMs)
                tryVerify(function () { return !pages.moving }, 5000)
                verify(pages.contentX % 720 === 0, "settled at " + pages.contentX)
            }
            settledOn(data.page)
        }
    }
}
