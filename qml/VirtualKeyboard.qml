// The on-screen keyboard of the password page: lower- and upper-case
// letters, numbers and signs. "Switch" changes the case (or numbers and
// signs), "abc" goes between letters and numbers; every other key's text is
// passed on by keyValueSignal.
//
// The three rows of each page are built from the tables below: a key at row
// r and column c shows the images named prefix + c + "_normal.png" and
// "_focus.png", the prefix naming the page and the row.
import QtQuick 2.12

Item {
    id: keyboard
    objectName: "VirtualKeyboard"
    width: 720
    height: 371

    property bool bLower: true
    property bool bChar: false
    property bool bNum: false

    property string leftArrow: "Delete"
    property string upperArrow: "Switch"
    property string space: " "
    property string join: "join"

    property int layWidth: 62
    property int layHeight: 81
    property int figureWidth: 92
    property int figureHeight: 87

    signal buttonPressed(string op)
    signal keyValueSignal(string value)

    readonly property var numberRow3: ({ "keys": [".", ",", "?", "!", "'"],
                                         "prefix": "private_figure_3_", "first": 2, "wide": true })

    readonly property var lowerRows: [
        { "keys": "qwertyuiop".split(""), "prefix": "private_lower_case_1_", "first": 1 },
        { "keys": "asdfghjkl".split(""), "prefix": "private_lower_case_2_", "first": 1 },
        { "keys": "zxcvbnm".split(""), "prefix": "private_lower_case_3_", "first": 2 }
    ]
    readonly property var upperRows: [
        { "keys": "QWERTYUIOP".split(""), "prefix": "private_capital_1_", "first": 1 },
        { "keys": "ASDFGHJKL".split(""), "prefix": "private_capital_2_", "first": 1 },
        { "keys": "ZXCVBNM".split(""), "prefix": "private_capital_3_", "first": 2 }
    ]
    readonly property var numberRows: [
        { "keys": "1234567890".split(""), "prefix": "private_figure_1_", "first": 1 },
        { "keys": ["-", "/", ":", ";", "(", ")", "$", "&", "@", "\""],
          "prefix": "private_figure_2_", "first": 1 },
        numberRow3
    ]
    readonly property var signRows: [
        { "keys": ["[", "]", "{", "}", "#", "%", "^", "*", "+", "="],
          "prefix": "private_sign_1_", "first": 1 },
        { "keys": ["-", "\\", "|", "~", "<", ">", "xx", "xx", "xx", "\u00b7"],
          "prefix": "private_sign_2_", "first": 1 },
        numberRow3
    ]

    // "letters", "capitals", "numbers" or "signs".
    readonly property string page: bNum ? (bLower ? "numbers" : "signs")
                                        : (bLower ? "letters" : "capitals")
    readonly property var rows: page === "letters" ? lowerRows
                              : page === "capitals" ? upperRows
                              : page === "numbers" ? numberRows : signRows

    onButtonPressed: {
        if (op === upperArrow) {
            bLower = !bLower
            bChar = true
        } else if (op === "abc") {
            bLower = true
            bNum = !bNum
            bChar = !bChar
        } else if (op === "123") {
            bNum = !bNum
        } else {
            keyValueSignal(op)
        }
    }

    readonly property var switchImages: ({
        "letters": ["private_lower_case_3_1_normal.png", "private_lower_case_3_1_focus.png"],
        "capitals": ["private_capital_3_1_normal.png", "private_capital_3_1_focus.png"],
        "numbers": ["private_figure_3_1_normal.png", "private_figure_3_1_focus.png"],
        "signs": ["private_sign_3_1_normal.png", "private_sign_3_1_focus.png"]
    })

    Image {
        x: 8
        source: "private_bg_keyboard.png"
    }

    // Rows centred, from y 11, 6 apart; keys 7 apart. Placed by bindings
    // rather than positioners, so a page is laid out as soon as it shows.
    Repeater {
        model: keyboard.rows

        Item {
            id: keyRow
            property var row: modelData
            readonly property int keyWidth: row.wide ? keyboard.figureWidth : keyboard.layWidth
            readonly property int keyHeight: row.wide ? keyboard.figureHeight : keyboard.layHeight
            width: row.keys.length * (keyWidth + 7) - 7
            height: keyHeight
            x: (keyboard.width - width) / 2
            y: 11 + index * (keyboard.layHeight + 6)

            Repeater {
                model: keyRow.row.keys

                KeyButton {
                    x: index * (keyRow.keyWidth + 7)
                    width: keyRow.keyWidth
                    height: keyRow.keyHeight
                    btText: modelData
                    nomal_Image: keyRow.row.prefix + (keyRow.row.first + index) + "_normal.png"
                    hover_Image: keyRow.row.prefix + (keyRow.row.first + index) + "_focus.png"
                    press_Image: keyRow.row.prefix + (keyRow.row.first + index) + "_focus.png"
                    onClicked: keyboard.buttonPressed(btText)
                }
            }
        }
    }

    KeyButton {
        objectName: "switchKey"
        x: 19
        y: 186
        width: 78
        height: 82
        btText: keyboard.upperArrow
        nomal_Image: keyboard.switchImages[keyboard.page][0]
        hover_Image: keyboard.switchImages[keyboard.page][1]
        press_Image: keyboard.switchImages[keyboard.page][1]
        onClicked: keyboard.buttonPressed(btText)
    }

    KeyButton {
        objectName: "deleteKey"
        x: 623
        y: 186
        width: 79
        height: 83
        btText: keyboard.leftArrow
        nomal_Image: "private_capital_3_9_normal.png"
        hover_Image: "private_capital_3_9_focus.png"
        press_Image: "private_capital_3_9_focus.png"
        onClicked: keyboard.buttonPressed(btText)
    }

    KeyButton {
        objectName: "abcKey"
        x: 19
        y: 276
        width: 163
        height: 79
        btText: "abc"
        nomal_Image: keyboard.page === "numbers" ? "private_figure_4_1_normal.png"
                                                 : "private_capital_4_1_normal.png"
        hover_Image: keyboard.page === "numbers" ? "private_figure_4_1_focus.png"
                                                 : "private_capital_4_1_focus.png"
        press_Image: hover_Image
        onClicked: keyboard.buttonPressed(btText)
    }

    KeyButton {
        objectName: "spaceKey"
        x: 190
        y: 275
        width: 339
        height: 80
        btText: keyboard.space
        nomal_Image: "private_capital_4_2_normal.png"
        hover_Image: "private_capital_4_2_focus.png"
        press_Image: "private_capital_4_2_focus.png"
        onClicked: keyboard.buttonPressed(btText)
    }

    KeyButton {
        objectName: "joinKey"
        x: 539
        y: 276
        width: 163
        height: 79
        btText: keyboard.join
        nomal_Image: "private_capital_4_3_normal.png"
        hover_Image: "private_capital_4_3_focus.png"
        press_Image: "private_capital_4_3_focus.png"
        onClicked: keyboard.buttonPressed(btText)
    }
}
