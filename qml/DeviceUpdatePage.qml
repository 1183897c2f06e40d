// Runs the updater from a USB disk: the resources of the panel ("APP") or
// the system ("SYSTEM"). The result screen shows the progress image first;
// the updater is started a moment later, once that image is on screen,
// since the call holds the whole interface until the updater ends.
import QtQuick 2.12
import ItemState 1.0

Rectangle {
    id: personLockRect
    objectName: "DeviceUpdatePage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    property string verText: "应用版本: 2.0.2.1218"
    // 1: resources, 0: system.
    property int commonResult: -1
    // 0: resources, 1: system, -1 before the first choice.
    property int type: -1

    signal callBack(string msg, string source, string pageName)

    ItemState {
        id: itobj
    }

    function start(kind) {
        type = kind
        commonResult = kind === 0 ? 1 : 0
        resourcesButton.state = kind === 0 ? "press" : "nomal"
        systemButton.state = kind === 0 ? "nomal" : "press"
        resultPage.commonParam = kind === 0 ? "private_resource_updating.png"
                                            : "private_in_system_copy.png"
        resultPage.visible = true
        updateDelay.restart()
    }

    // The image for the updater's answer, or "" to keep the progress image
    // (an answer of neither kind, or an update still at work).
    function resultImage(r) {
        if (r === "0")
            return type === 0 ? "private_update_successfully.png" : "private_copy_complete.png"
        if (r === "-1" || r.indexOf("Not found U-disk!!!") >= 0)
            return "private_no_u_disk_detected.png"
        if (r.indexOf("Not found App's resource..") >= 0)
            return "private_not_found_upgrade_resource_file.png"
        return ""
    }

    Timer {
        id: updateDelay
        interval: 200
        repeat: false
        onTriggered: {
            var image = personLockRect.resultImage(itobj.RequestCMD(personLockRect.type))
            if (image !== "")
                resultPage.commonParam = image
        }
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
        onClicked: personLockRect.destroy()
    }

    Image {
        x: 261
        y: 68
        source: "private_equipment_upgrade_title.png"
    }

    Text {
        objectName: "versionText"
        x: 200
        y: 160
        width: 480
        height: 50
        color: "#FFFFFF"
        font.pixelSize: 30
        font.bold: true
        text: personLockRect.verText
    }

    ClickButton {
        id: resourcesButton
        objectName: "resourcesButton"
        x: 155
        y: 299
        width: 480
        height: 100
        nomal_Image: "private_resources_to_upgrade_normal.png"
        hover_Image: "private_resources_to_upgrade_focus.png"
        press_Image: "private_resources_to_upgrade_focus.png"
        onClicked: personLockRect.start(0)
    }

    ClickButton {
        id: systemButton
        objectName: "systemButton"
        x: 155
        y: 449
        width: 480
        height: 100
        nomal_Image: "private_system_fupgrade_normal.png"
        hover_Image: "private_system_fupgrade_focus.png"
        press_Image: "private_system_fupgrade_focus.png"
        onClicked: personLockRect.start(1)
    }

    UpDateResultPage {
        id: resultPage
        objectName: "resultPage"
    }
}
