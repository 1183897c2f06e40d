// The date and time page driven by taps: opened from the administrator
// menu's basic settings page, its steppers tapped where a finger taps them
// and read back from their digit images, closed by its return button.
.pragma library

// Top-left corners of the steppers (110 x 254: up button 110 high at the
// top, down button 110 high at the bottom).
var corners = {
    year: { x: 175, y: 147 }, month: { x: 365, y: 147 }, day: { x: 547, y: 147 },
    hour: { x: 175, y: 433 }, minute: { x: 365, y: 433 }, second: { x: 547, y: 433 }
}

// The administrator menu that the test opened, on its basic settings page.
function enterBasicSettings(testCase, opener) {
    var menu = testCase.findChild(opener, "AdminPage")
    testCase.verify(menu !== null)
    testCase.mouseClick(testCase.findChild(menu, "basicSetupButton"))
    return menu
}

// The date and time page, opened from the basic settings page.
function openPage(testCase, menu) {
    var basic = testCase.findChild(menu, "BasicSetupPage")
    testCase.verify(basic !== null)
    testCase.mouseClick(basic, 395, 419)
    var page = testCase.findChild(menu, "TimeSetupPage")
    testCase.verify(page !== null)
    return page
}

function closePage(testCase, menu, page) {
    testCase.mouseClick(page, 85, 85)
    testCase.tryVerify(function () { return testCase.findChild(menu, "TimeSetupPage") === null }, 3000)
    // Back on the basic settings page.
    testCase.verify(testCase.findChild(menu, "BasicSetupPage") !== null)
}

function step(testCase, page, name, up, times) {
    var at = corners[name]
    for (var i = 0; i < (times === undefined ? 1 : times); ++i)
        testCase.mouseClick(page, at.x + 55, at.y + (up ? 55 : 199))
}

// steps: [name, up, times] each, times 1 when left out.
function steps(testCase, page, list) {
    for (var i = 0; i < list.length; ++i)
        step(testCase, page, list[i][0], list[i][1], list[i][2])
}

// The digits a stepper shows, read from its digit images.
function shown(testCase, stepper) {
    var names = ["firstDigit", "secondDigit", "thirdDigit", "fourthDigit"]
    var text = ""
    for (var i = 0; i < names.length; ++i) {
        var image = testCase.findChild(stepper, names[i])
        if (!image.visible)
            continue
        var m = String(image.source).match(/private_set_time_(\d)\.png$/)
        text += m ? m[1] : "?"
    }
    return text
}

// yyyy-MM-dd hh:mm:ss as the steppers show it.
function shownDate(testCase, page) {
    function of(name) { return shown(testCase, testCase.findChild(page, name)) }
    return of("year") + "-" + of("month") + "-" + of("day") + " " + of("hour") + ":" + of("minute")
            + ":" + of("second")
}
