// The network menu of the administrator: the Wi-Fi entry opens the Wi-Fi
// page; binding and unbinding the panel are shown but not offered.
import QtQuick 2.12
import "support.js" as Support

Rectangle {
    id: networkConfigRect
    objectName: "NetWorkConfigPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg)

    function doCallBackWord(msg) {
        console.log("msg = " + msg)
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
        onClicked: networkConfigRect.destroy()
    }

    Image {
        x: 261
        y: 68
        source: "private_distribution_network_binding_title.png"
    }

    ClickButton {
        id: wifiButton
        objectName: "wifiButton"
        x: 155
        y: 219
        width: 480
        height: 100
        nomal_Image: "private_wifi_set_normal.png"
        hover_Image: "private_wifi_set_focus.png"
        press_Image: "private_wifi_set_focus.png"
        onClicked: {
            bindButton.state = "nomal"
            unbindButton.state = "nomal"
            Support.goDoWithParamAndCallbackFun("WiFiConnectPage.qml", networkConfigRect,
                                               networkConfigRect.doCallBackWord, "wifiConnect")
        }
    }

    ClickButton {
        id: bindButton
        objectName: "bindButton"
        x: 155
        y: 369
        width: 480
        height: 100
        nomal_Image: "private_binding_equipment_disable.png"
        hover_Image: "private_binding_equipment_disable.png"
        press_Image: "private_binding_equipment_disable.png"
    }

    ClickButton {
        id: unbindButton
        objectName: "unbindButton"
        x: 155
        y: 519
        width: 480
        height: 100
        nomal_Image: "private_unpinless_disable.png"
        hover_Image: "private_unpinless_disable.png"
        press_Image: "private_unpinless_disable.png"
    }
}
