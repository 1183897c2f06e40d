// The floor of bench/idle.sh: what an idle panel page needs at the least, a
// splash for 2000 ms, then 12 tiles and a clock read every second (hours and
// minutes, as a panel's page shows them), and nothing else.
import QtQuick 2.12
import QtQuick.Window 2.2

Window {
    width: 720
    height: 720
    visible: true
    color: "black"

    Rectangle {
        id: splash
        anchors.fill: parent
        color: "#203040"
        Text {
            anchors.centerIn: parent
            text: "kelvara"
            color: "white"
            font.pixelSize: 48
        }
    }

    Item {
        id: page
        anchors.fill: parent
        visible: false

        Text {
            id: clock
            x: 24
            y: 24
            color: "white"
            font.pixelSize: 48
        }

        Grid {
            x: 24
            y: 120
            columns: 4
            spacing: 12
            Repeater {
                model: 12
                Rectangle {
                    width: 156
                    height: 140
                    radius: 8
                    color: "#2a3a4a"
                    Text {
                        anchors.centerIn: parent
                        text: "tile " + (index + 1)
                        color: "white"
                        font.pixelSize: 22
                    }
                }
            }
        }

        Timer {
            interval: 1000
            running: page.visible
            repeat: true
            triggeredOnStart: true
            onTriggered: clock.text = Qt.formatTime(new Date(), "hh:mm")
        }
    }

    Timer {
        interval: 2000
        running: true
        onTriggered: {
            splash.visible = false
            page.visible = true
            console.log("floor page shown")
        }
    }
}
