// The calendar: a header with the shown month and the buttons to the month
// before, the month after and back to today, the weekday names and the
// month grid. It opens on today's month.
import QtQuick 2.12
import ItemState 1.0

Item {
    id: calendar
    width: 720
    height: 582

    property int m_nYear: 0
    property int m_nMonth: 1
    property int m_nDay: 1

    ItemState {
        id: itobj
    }

    function showToday() {
        var now = new Date()
        m_nYear = now.getFullYear()
        m_nMonth = now.getMonth() + 1
        m_nDay = now.getDate()
    }

    function redraw() {
        monthLabel.text = m_nYear + "年" + m_nMonth + "月"
        monthGrid.monthChanged(itobj.GetWeekDay(m_nYear, m_nMonth),
                               itobj.GetMonthDays(m_nYear, m_nMonth),
                               itobj.GetPreMonDays(m_nYear, m_nMonth),
                               m_nDay, m_nMonth, m_nYear)
    }

    function previousMonth() {
        if (m_nMonth <= 1) {
            m_nMonth = 12
            m_nYear = m_nYear - 1
        } else {
            m_nMonth = m_nMonth - 1
        }
        redraw()
    }

    function nextMonth() {
        if (m_nMonth >= 12) {
            m_nMonth = 1
            m_nYear = m_nYear + 1
        } else {
            m_nMonth = m_nMonth + 1
        }
        redraw()
    }

    function backToToday() {
        showToday()
        redraw()
    }

    Item {
        id: header
        width: calendar.width
        height: 96

        ClickButton {
            id: previousButton
            objectName: "previousMonth"
            x: 170
            width: 96
            height: 96
            nomal_Image: "private_last_focus.png"
            hover_Image: "private_last_normal.png"
            press_Image: "private_last_normal.png"
            onClicked: calendar.previousMonth()
        }

        Text {
            id: monthLabel
            objectName: "monthLabel"
            anchors.left: previousButton.right
            anchors.right: nextButton.left
            height: header.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            font.pixelSize: 30
            font.bold: true
            color: "white"
        }

        ClickButton {
            id: nextButton
            objectName: "nextMonth"
            x: 443
            width: 96
            height: 96
            nomal_Image: "private_next_focus.png"
            hover_Image: "private_next_normal.png"
            press_Image: "private_next_normal.png"
            onClicked: calendar.nextMonth()
        }

        ClickButton {
            objectName: "backToToday"
            x: 541
            anchors.verticalCenter: header.verticalCenter
            width: 138
            height: 96
            nomal_Image: "private_back_to_today_normal.png"
            hover_Image: "private_back_to_today_focus.png"
            press_Image: "private_back_to_today_focus.png"
            onClicked: calendar.backToToday()
        }
    }

    DayOfWeekView {
        x: 20
        y: 91
        width: calendar.width - 40
        height: 38
    }

    Image {
        anchors.horizontalCenter: calendar.horizontalCenter
        y: 135
        source: "private_imaginary_line.png"
    }

    MonthDelegate {
        id: monthGrid
        objectName: "monthGrid"
        x: 20
        y: 140
        width: calendar.width - 40
        height: calendar.height - y
        itemState: itobj
        onReturnCallBack: {
            if (flag === 0)
                calendar.previousMonth()
            else if (flag === 2)
                calendar.nextMonth()
        }
    }

    Component.onCompleted: {
        showToday()
        console.log("m_nDay = " + m_nDay)
        redraw()
    }
}
