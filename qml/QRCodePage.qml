// The pairing page: the QR code that a phone app scans to find and bind the
// panel. The image is asked for once, when the page opens, and never taken
// from the image cache, so an address that changed since the last opening
// shows now. The engine keeps an image by its address even when told not
// to cache it, so each page asks under an address of its own; the provider
// serves the current code for any.
import QtQuick 2.12
import ItemState 1.0

Rectangle {
    id: qrcodeRect
    objectName: "QRCodePage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    // The id of this page's image request, its own even when two pages
    // open in the same millisecond or the clock was set back.
    readonly property string opening: Date.now() + "-" + Math.random().toString(36).slice(2)

    signal callBack(string msg)

    ItemState {
        id: itobj
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    ClickButton {
        objectName: "returnButton"
        x: 0
        y: 0
        width: 170
        height: 170
        nomal_Image: "private_return_normal.png"
        hover_Image: "private_return_focus.png"
        press_Image: "private_return_focus.png"
        onClicked: {
            qrcodeRect.callBack("destroy")
            qrcodeRect.destroy()
        }
    }

    Image {
        x: 261
        y: 68
        source: "private_qr_code_binding.png"
    }

    Rectangle {
        x: 158
        y: 174
        width: 405
        height: 405
        color: "white"

        Image {
            source: "private_qr_code_decoration.png"
        }
    }

    Rectangle {
        objectName: "codeSquare"
        x: 243
        y: 260
        width: 234
        height: 234
        color: "white"

        Image {
            objectName: "codeImage"
            anchors.fill: parent
            source: "image://CodeImg/" + qrcodeRect.opening
            cache: false
            // Modules stay sharp-edged when stretched.
            smooth: false
        }
    }

    Image {
        x: 157
        y: 625
        source: "private_scan_hint.png"
    }
}
