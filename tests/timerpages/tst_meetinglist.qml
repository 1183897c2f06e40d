// The meeting list: the pending meetings in order, their themes as plain
// text, filled again only when the page's own ItemState books a meeting.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "PageRig.js" as Rig

Item {
    id: root
    width: 720
    height: 720

    ItemState {
        id: store
    }

    Opener {
        id: opener
    }

    TestCase {
        name: "MeetingCustomPage"
        when: windowShown

        function rowText(page, i, name) {
            return findChild(Rig.row(findChild(page, "meetingList"), i), name).text
        }

        // The page's own controller, the one whose signal it hears.
        function ownItemState(page) {
            for (var i = 0; i < page.resources.length; ++i) {
                if (page.resources[i].doAddMeetingCustomSlot !== undefined)
                    return page.resources[i]
            }
            return null
        }

        function test_listShowsMeetingsAndFillsOnItsOwnSignal() {
            store.AddMeeting(0, "Board", "2024-05-10", "14:00", "15:00", "Wang", "1111")
            store.AddMeeting(2, "<i>Budget</i> & plans", "2024-05-10", "09:00", "10:30", "Li", "2222")
            KelvaraRig.expectLogMessage("^count = 2$")
            opener.open("MeetingCustomPage.qml", "meetingCustom")
            var page = findChild(opener, "MeetingCustomPage")
            verify(page !== null)
            var list = findChild(page, "meetingList")
            compare(list.count, 2)
            compare(rowText(page, 0, "themeText"), "<i>Budget</i> & plans")
            compare(findChild(Rig.row(list, 0), "themeText").textFormat, Text.PlainText)
            compare(rowText(page, 0, "timeText"), "2024-05-10  09:00-10:30")
            compare(rowText(page, 1, "themeText"), "Board")
            compare(rowText(page, 1, "timeText"), "2024-05-10  14:00-15:00")

            // A meeting booked elsewhere shows only with the page's own signal.
            store.AddMeeting(0, "Late", "2024-05-11", "08:00", "09:00", "", "3333")
            compare(list.count, 2)
            KelvaraRig.expectLogMessage("^count = 4$")
            ownItemState(page).doAddMeetingCustomSlot("Review", "2024-05-09", "16:00", "17:00", "Zhao", "4444")
            tryCompare(list, "count", 4)
            compare(rowText(page, 0, "themeText"), "Review")
            compare(rowText(page, 3, "themeText"), "Late")

            // A tap on a row changes nothing; return reports to the menu.
            mouseClick(page, 360, Rig.timerListTop + 80)
            compare(list.count, 4)
            mouseClick(page, 85, 85)
            tryVerify(function () { return findChild(opener, "MeetingCustomPage") === null }, 3000)
            compare(opener.reports, [["", "", "meetingCustom"]])
        }
    }
}
