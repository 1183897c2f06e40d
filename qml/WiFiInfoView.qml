// One network of the Wi-Fi list: its name, a lock and its signal bars. It
// lights up blue while a finger is on it; a click chooses the network.
import QtQuick 2.12
import "wifisignal.js" as WiFiSignal

Rectangle {
    id: view
    objectName: "WiFiInfoView"
    width: 720
    height: 100
    color: "transparent"

    property string wiFiSsid: ""
    property int wiFiSignal: 0

    signal itemClicked

    states: State {
        name: "pressed"
        PropertyChanges { target: view; color: "#157efb" }
    }

    transitions: Transition {
        ColorAnimation { duration: 100 }
    }

    // Anyone in radio range names a network: the name is never markup.
    Text {
        objectName: "ssidText"
        x: 118
        width: 390
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pointSize: 32
        color: "white"
        text: view.wiFiSsid
    }

    Image {
        x: 512
        anchors.verticalCenter: parent.verticalCenter
        source: "private_lock_close.png"
    }

    Image {
        objectName: "signalImage"
        x: 598
        anchors.verticalCenter: parent.verticalCenter
        source: WiFiSignal.imageFor(view.wiFiSignal)
    }

    Image {
        x: 14
        y: 99
        source: "private_line2.png"
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: view.state = "pressed"
        onPressed: view.state = "pressed"
        onExited: view.state = ""
        onReleased: view.state = ""
        onCanceled: view.state = ""
        onClicked: view.itemClicked()
    }
}
