// Code entry by taps: where a finger taps a keypad key (the keypad's cell of
// the key's value, as the pages lay it out: six columns 10 apart, two rows
// above a bottom margin of 20) and how many of a page's four dots are lit.
.pragma library

var layout = ["1", "2", "3", "4", "5", "del", "6", "7", "8", "9", "0", "last"]

function cellCentre(keypad, key) {
    var index = layout.indexOf(key)
    if (index < 0)
        index = layout.indexOf("last") // "#" or "ok"
    var column = index % 6
    var row = Math.floor(index / 6)
    var keyWidth = (keypad.width - 5 * 10) / 6
    var keyHeight = (keypad.height - 20) / 2
    return { x: column * (keyWidth + 10) + keyWidth / 2, y: row * keyHeight + keyHeight / 2 }
}

// keys: a text of single-character keys, or an array such as ["2", "del"].
function tap(testCase, page, keys) {
    var keypad = testCase.findChild(page, "keypad")
    var list = Array.isArray(keys) ? keys : keys.split("")
    for (var i = 0; i < list.length; ++i) {
        var at = cellCentre(keypad, list[i])
        testCase.mouseMove(keypad, at.x, at.y)
        testCase.mouseClick(keypad, at.x, at.y)
    }
}

function litDots(testCase, page) {
    var n = 0
    for (var i = 1; i <= 4; ++i) {
        if (String(testCase.findChild(page, "iamge" + i).source).indexOf("private_dot_focus.png") >= 0)
            ++n
    }
    return n
}
