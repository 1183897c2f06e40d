// The two-choice page of the administrator menu: custom lock on or off,
// summer or winter, Chinese or English, screensaver on or off. The menu
// hands the current choice over as the common parameter; a tap on the other
// button stores the new choice at once and tells the menu, which redraws its
// own button.
import QtQuick 2.12
import ItemState 1.0
import "support.js" as Support

Rectangle {
    id: personLockRect
    objectName: "CommonPage"
    width: 720
    height: 720
    color: "transparent"

    property var commonParam: ""
    property var parentPage: null

    property string titleSource: ""
    property string firstBtnNormalSource: ""
    property string firstBtnFocusSource: ""
    property string secondBtnNormalSource: ""
    property string secondBtnFocusSource: ""
    // 1: the first button, 0: the second, -1 until a choice is made.
    property int commonResult: -1

    signal callBack(string msg, string source, string pageName)

    ItemState {
        id: itobj
    }

    readonly property var uses: ({
        "PersonLock": {
            title: "private_title.png",
            first: ["private_lock_normal.png", "private_lock_focus.png"],
            second: ["private_unlock_normal.png", "private_unlock_focus.png"]
        },
        "season": {
            title: "private_season.png",
            first: ["private_summer_normal.png", "private_summer_focus.png"],
            second: ["private_winter_normal.png", "private_winter_focus.png"]
        },
        "language": {
            title: "private_language.png",
            first: ["private_chinese_normal.png", "private_chinese_focus.png"],
            second: ["private_English_normal.png", "private_English_focus.png"]
        },
        "screenSaver": {
            title: "private_screensaver_title.png",
            first: ["private_open_normal.png", "private_open_focus.png"],
            second: ["private_close_normal.png", "private_close_focus.png"]
        }
    })

    // Stores the choice and gives the image that the menu's button shows
    // for it ("" where the menu reads the setting itself).
    function saveChoice() {
        var on = commonResult === 1
        if (commonParam === "PersonLock") {
            itobj.cfg_SetCustomLock(commonResult)
            return on ? "private_personality_locking_state_normal.png"
                      : "private_personality_locking_normal.png"
        } else if (commonParam === "season") {
            itobj.cfg_SetSeason(on ? "0x01" : "0x02")
        } else if (commonParam === "language") {
            itobj.cfg_SetLangID(on ? 0 : 1)
        } else if (commonParam === "screenSaver") {
            itobj.cfg_SetScreenSave(commonResult)
            return on ? "private_screensaver_state_normal.png" : "private_screensaver_normal.png"
        } else {
            console.log("CommonPage: no setting for " + commonParam)
        }
        return ""
    }

    function choose(result) {
        commonResult = result
        personLockRect.callBack("", saveChoice(), String(commonParam))
    }

    Component.onCompleted: {
        var use = uses[commonParam]
        if (use !== undefined) {
            titleSource = use.title
            firstBtnNormalSource = use.first[0]
            firstBtnFocusSource = use.first[1]
            secondBtnNormalSource = use.second[0]
            secondBtnFocusSource = use.second[1]
        }
        if (itobj.GetCommonParam() === 1)
            firstButton.state = "press"
        else
            secondButton.state = "press"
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
        objectName: "title"
        x: 261
        y: 68
        source: personLockRect.titleSource
    }

    LockButton {
        id: firstButton
        objectName: "firstButton"
        x: 155
        y: 299
        width: 480
        height: 100
        nomal_Image: personLockRect.firstBtnNormalSource
        press_Image: personLockRect.firstBtnFocusSource
        onClicked: {
            secondButton.state = "nomal"
            personLockRect.choose(1)
        }
    }

    LockButton {
        id: secondButton
        objectName: "secondButton"
        x: 155
        y: 449
        width: 480
        height: 100
        nomal_Image: personLockRect.secondBtnNormalSource
        press_Image: personLockRect.secondBtnFocusSource
        onClicked: {
            firstButton.state = "nomal"
            personLockRect.choose(0)
        }
    }
}
