// The administrator menu: its buttons open the settings, timer, meeting,
// network and update pages. Four of them show a setting in their image
// (custom lock, timers, screensaver, season) and follow the pages that
// change it.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Rectangle {
    id: root
    objectName: "AdminPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg)

    ItemState {
        id: itobj
    }

    function openPage(file, param) {
        Support.goDoWithParamAndCallbackFun(file, root, root.doCallBackWord, param)
    }

    function summer() {
        return itobj.cfg_GetSeason() === "0x01"
    }

    function timerImage() {
        return itobj.HasTimerOpen() ? "private_fixed_time_state_normal.png"
                                    : "private_fixed_time_normal.png"
    }

    function seasonImages() {
        var isSummer = summer()
        seasonButton.nomal_Image = isSummer ? "private_summer_season_normal.png"
                                            : "private_seasonal_winter_normal.png"
        var pressed = isSummer ? "private_summer_season_focus.png"
                               : "private_seasonal_winter_focus.png"
        seasonButton.hover_Image = pressed
        seasonButton.press_Image = pressed
    }

    // A child page reports; "destroy" closes the whole chain.
    function doCallBackWord(msg, source, pageName) {
        if (pageName === "PersonLock")
            lockButton.nomal_Image = source
        else if (pageName === "setTime")
            timerButton.nomal_Image = timerImage()
        else if (pageName === "screenSaver")
            screenSaverButton.nomal_Image = source
        else if (pageName === "season")
            seasonImages()
        if (msg === "destroy") {
            root.callBack("destroy")
            root.destroy()
        }
    }

    Component.onCompleted: {
        lockButton.nomal_Image = itobj.cfg_GetCustomLock() === 1
                ? "private_personality_locking_state_normal.png"
                : "private_personality_locking_normal.png"
        timerButton.nomal_Image = timerImage()
        screenSaverButton.nomal_Image = itobj.cfg_GetScreenSave() === 1
                ? "private_screensaver_state_normal.png"
                : "private_screensaver_normal.png"
        seasonImages()
    }

    Image {
        anchors.fill: parent
        source: "private_admin_bg.png"
    }

    MouseArea {
        anchors.fill: parent
    }

    Image {
        x: 294
        y: 23
        source: "private_icon_administrators.png"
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
            root.callBack("destroy")
            root.destroy()
        }
    }

    ClickButton {
        objectName: "meetingButton"
        anchors.right: parent.right
        y: 0
        width: 170
        height: 170
        nomal_Image: "private_right_normal.png"
        hover_Image: "private_right_focus.png"
        press_Image: "private_right_focus.png"
        onClicked: root.openPage("MeetingCustomPage.qml", "meetingCustom")
    }

    ClickButton {
        id: lockButton
        objectName: "lockButton"
        x: 69
        y: 181
        width: 271
        height: 100
        hover_Image: "private_personality_locking_focus.png"
        press_Image: "private_personality_locking_focus.png"
        onClicked: {
            itobj.SetCommonParam(itobj.cfg_GetCustomLock())
            root.openPage("CommonPage.qml", "PersonLock")
        }
    }

    ClickButton {
        objectName: "passwordButton"
        x: 379
        y: 181
        width: 271
        height: 100
        nomal_Image: "private_reset_password_normal.png"
        hover_Image: "private_reset_password_focus.png"
        press_Image: "private_reset_password_focus.png"
        onClicked: root.openPage("SetPasswordPage.qml", "inputPassWord")
    }

    ClickButton {
        id: timerButton
        objectName: "timerButton"
        x: 69
        y: 311
        width: 271
        height: 100
        hover_Image: "private_fixed_time_focus.png"
        press_Image: "private_fixed_time_focus.png"
        onClicked: root.openPage("TimingPage.qml", "setTime")
    }

    ClickButton {
        id: screenSaverButton
        objectName: "screenSaverButton"
        x: 379
        y: 311
        width: 271
        height: 100
        hover_Image: "private_screensaver_focus.png"
        press_Image: "private_screensaver_focus.png"
        onClicked: {
            itobj.SetCommonParam(itobj.cfg_GetScreenSave())
            root.openPage("CommonPage.qml", "screenSaver")
        }
    }

    ClickButton {
        id: seasonButton
        objectName: "seasonButton"
        x: 69
        y: 441
        width: 271
        height: 100
        onClicked: {
            itobj.SetCommonParam(root.summer() ? 1 : 0)
            root.openPage("CommonPage.qml", "season")
        }
    }

    ClickButton {
        objectName: "basicSetupButton"
        x: 379
        y: 441
        width: 271
        height: 100
        nomal_Image: "private_basic _setup_normal.png"
        hover_Image: "private_basic _setup_focus.png"
        press_Image: "private_basic _setup_focus.png"
        onClicked: root.openPage("BasicSetupPage.qml", "basicSetup")
    }

    ClickButton {
        objectName: "networkButton"
        x: 69
        y: 571
        width: 271
        height: 100
        nomal_Image: "private_distribution_network_binding_normal.png"
        hover_Image: "private_distribution_network_binding_focus.png"
        press_Image: "private_distribution_network_binding_focus.png"
        onClicked: {
            itobj.SetCommonParam(0)
            console.log("commonParam = " + itobj.GetCommonParam())
            root.openPage("NetWorkConfigPage.qml", "networkConfig")
        }
    }

    ClickButton {
        objectName: "updateButton"
        x: 379
        y: 571
        width: 271
        height: 100
        nomal_Image: "private_equipment_upgrade_normal.png"
        hover_Image: "private_equipment_upgrade_focus.png"
        press_Image: "private_equipment_upgrade_focus.png"
        onClicked: root.openPage("DeviceUpdatePage.qml", "update")
    }
}
