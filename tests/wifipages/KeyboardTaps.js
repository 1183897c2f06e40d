// Typing on the on-screen keyboard by taps: where each key of each page lies
// (rows of 62 x 81 keys, 92 x 87 in the third row of numbers and signs, 7
// apart, rows 6 apart from y 11, centred; the five fixed keys below), and
// the keys of every page in row order.
.pragma library

var pages = {
    "letters": ["qwertyuiop".split(""), "asdfghjkl".split(""), "zxcvbnm".split("")],
    "capitals": ["QWERTYUIOP".split(""), "ASDFGHJKL".split(""), "ZXCVBNM".split("")],
    "numbers": ["1234567890".split(""), ["-", "/", ":", ";", "(", ")", "$", "&", "@", "\""],
                [".", ",", "?", "!", "'"]],
    "signs": [["[", "]", "{", "}", "#", "%", "^", "*", "+", "="],
              ["-", "\\", "|", "~", "<", ">", "xx", "xx", "xx", "\u00b7"],
              [".", ",", "?", "!", "'"]]
}

var fixed = {
    "Switch": { x: 19, y: 186, width: 78, height: 82 },
    "Delete": { x: 623, y: 186, width: 79, height: 83 },
    "abc": { x: 19, y: 276, width: 163, height: 79 },
    " ": { x: 190, y: 275, width: 339, height: 80 },
    "join": { x: 539, y: 276, width: 163, height: 79 }
}

// The key's rectangle on the keyboard; occurrence picks one of equal keys
// (the three "xx" of the sign page).
function keyRect(page, key, occurrence) {
    if (fixed[key] !== undefined)
        return fixed[key]
    var rows = pages[page]
    var seen = 0
    for (var r = 0; r < rows.length; ++r) {
        var wide = r === 2 && (page === "numbers" || page === "signs")
        var w = wide ? 92 : 62
        var h = wide ? 87 : 81
        var y = 11 + r * (81 + 6)
        var n = rows[r].length
        var x0 = (720 - (n * w + (n - 1) * 7)) / 2
        for (var c = 0; c < n; ++c) {
            if (rows[r][c] !== key)
                continue
            if (seen === (occurrence || 0))
                return { x: x0 + c * (w + 7), y: y, width: w, height: h }
            ++seen
        }
    }
    return null
}

// Taps one key of the page the keyboard shows.
function tap(testCase, keyboard, key, occurrence) {
    var r = keyRect(keyboard.page, key, occurrence)
    testCase.verify(r !== null, "no key '" + key + "' on the " + keyboard.page + " page")
    var x = r.x + r.width / 2
    var y = r.y + r.height / 2
    testCase.mouseMove(keyboard, x, y)
    testCase.mouseClick(keyboard, x, y)
}

// keys: an array of key texts; "home" moves the field's cursor to the start.
function type(testCase, keyboard, field, keys) {
    for (var i = 0; i < keys.length; ++i) {
        if (keys[i] === "home")
            field.txtEditor.cursorPosition = 0
        else
            tap(testCase, keyboard, keys[i])
    }
}
