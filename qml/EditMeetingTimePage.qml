// The time and days page for a timer that is not weekly (a meeting's dated
// timer): the same page, closing and reporting from itself.
import QtQuick 2.12

EditTimePage {
    id: editMeetingTimePage
    objectName: "EditMeetingTimePage"
    forWeeklyTimer: false
}
