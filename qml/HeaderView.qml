// The title bar of the device choice page: return at the top-left, the
// title, and the confirm button, which is grey and sends nothing while
// isListNull (nothing chosen).
import QtQuick 2.12

Item {
    id: header
    width: 720
    height: 60

    property bool isListNull: true

    signal returnCallBack(string msg)

    ClickButton {
        objectName: "returnButton"
        x: 0
        y: 0
        width: 170
        height: 170
        nomal_Image: "private_return_normal.png"
        hover_Image: "private_return_focus.png"
        press_Image: "private_return_focus.png"
        onClicked: header.returnCallBack("return")
    }

    Image {
        x: 260
        y: 66
        source: "private_choice_device_title.png"
    }

    ClickButton {
        objectName: "confirmButton"
        x: 556
        y: 0
        width: 164
        height: 172
        nomal_Image: header.isListNull ? "private_confirm_disable.png" : "private_confirm_normal.png"
        hover_Image: header.isListNull ? "private_confirm_disable.png" : "private_confirm_focus.png"
        press_Image: header.isListNull ? "private_confirm_disable.png" : "private_confirm_focus.png"
        onClicked: {
            if (!header.isListNull)
                header.returnCallBack("confirm")
        }
    }
}
