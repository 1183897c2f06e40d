// The reusable controls as their pages use them: touched where a finger
// would touch them, their images told apart by one pixel of the demo's
// placeholder images.
import QtQuick 2.12
import QtTest 1.2
import QtQml.Models 2.12
import "qrc:/"
import "qrc:/support.js" as Support

Item {
    id: root
    width: 720
    height: 720

    TestCase {
        id: testCase
        name: "Controls"
        when: windowShown

        Component {
            id: clickButton
            ClickButton {
                width: 100
                height: 100
                nomal_Image: "private_1_normal.png"
                hover_Image: "private_2_normal.png"
                press_Image: "private_1_focus.png"
            }
        }
        Component {
            id: onoffButton
            OnoffButton {
                width: 100
                height: 100
                property string stateAtClick: ""
                onClicked: stateAtClick = state
            }
        }
        Component {
            id: lockButton
            LockButton {
                width: 100
                height: 100
                nomal_Image: "private_1_normal.png"
                press_Image: "private_1_focus.png"
            }
        }
        Component {
            id: thrLockButton
            ThrLockButton {
                width: 100
                height: 100
                nomal_Image: "private_1_normal.png"
                press_Image: "private_1_focus.png"
                disable_Image: "private_2_normal.png"
            }
        }
        Component {
            id: keypad
            DigitalBtnInterface {
                width: 658
                height: 256
                color: "transparent"
            }
        }
        Component {
            id: lineInput
            LineInput {
                width: 408
                height: 101
            }
        }
        Component {
            id: swipeHolder
            Item {
                width: 720
                height: 400
                property alias pages: swipe
                SwipePages {
                    id: swipe
                    pagenum: 3
                    Row {
                        Repeater {
                            model: 3
                            Rectangle { width: 720; height: 397; color: ["red", "green", "blue"][index] }
                        }
                    }
                }
            }
        }
        Component {
            id: pageControl
            PageControl {
                width: 400
                height: 200
                listModel: ObjectModel {
                    Rectangle { width: 400; height: 200; color: "red" }
                    Rectangle { width: 400; height: 200; color: "green" }
                    Rectangle { width: 400; height: 200; color: "blue" }
                }
            }
        }
        Component {
            id: timeInput
            TimeInput {
                width: 300
                height: 40
            }
        }
        Component {
            id: tempView
            DigitalTempView {
                width: 200
                height: 100
                tens_x: 0
                single_x: 40
                poin_x: 80
                poin_1_x: 100
                poin_2_x: 140
                degr_x: 170
            }
        }

        SignalSpy { id: spy }

        function spyOn(target, signalName) {
            spy.target = null
            spy.signalName = signalName
            spy.target = target
            spy.clear()
        }

        // The colour of the pixel at (x, y) of an item.
        function pixel(item, x, y) {
            var image = grabImage(item)
            return image.pixel(x, y)
        }

        // True when a pixel has the colour of the demo's placeholder of a name
        // (compared as text: the two colours come in different colour models).
        function isPlaceholder(colour, name) {
            return String(colour) === String(KelvaraRig.placeholderColor(name))
        }

        // Placeholders carry their label in the middle; their outer quarter is
        // the plain colour.
        function showsImage(item, name) {
            return isPlaceholder(pixel(item, item.width / 2, item.height * 0.15), name)
        }

        // ---- Image buttons ----

        function test_clickButtonImagesFollowTheTouch() {
            var button = createTemporaryObject(clickButton, root)
            spyOn(button, "clicked")
            compare(button.state, "nomal")
            tryVerify(function () { return showsImage(button, "private_1_normal.png") }, 3000)

            mouseMove(button, 50, 50)
            compare(button.state, "press")
            tryVerify(function () { return showsImage(button, "private_1_focus.png") }, 3000)

            button.state = "hover"
            tryVerify(function () { return showsImage(button, "private_2_normal.png") }, 3000)

            mouseClick(button, 50, 50)
            compare(button.state, "press")
            compare(spy.count, 1)
            tryVerify(function () { return showsImage(button, "private_1_focus.png") }, 3000)

            mouseMove(root, 600, 600)
            compare(button.state, "nomal")
            tryVerify(function () { return showsImage(button, "private_1_normal.png") }, 3000)
        }

        function test_onoffButtonFlipsBeforeClicked_data() {
            return [
                { tag: "nomal turns press", from: "nomal", to: "press" },
                { tag: "press turns nomal", from: "press", to: "nomal" }
            ]
        }

        function test_onoffButtonFlipsBeforeClicked(data) {
            var button = createTemporaryObject(onoffButton, root)
            button.state = data.from
            mouseClick(button, 50, 50)
            compare(button.stateAtClick, data.to)
            compare(button.state, data.to)
        }

        function test_lockButtonInPressIgnoresClicks() {
            var button = createTemporaryObject(lockButton, root)
            spyOn(button, "clicked")
            mouseClick(button, 50, 50)
            compare(button.state, "press")
            compare(spy.count, 1)
            mouseClick(button, 50, 50)
            compare(button.state, "press")
            compare(spy.count, 1)
            tryVerify(function () { return showsImage(button, "private_1_focus.png") }, 3000)

            // Its user sets it back, as the other button of a pair does.
            button.state = "nomal"
            mouseClick(button, 50, 50)
            compare(spy.count, 2)
        }

        function test_pressDelayBlocksForAMoment() {
            var button = createTemporaryObject(lockButton, root)
            spyOn(button, "clicked")
            button.pressdelay(8)
            compare(button.canpress, false)
            mouseClick(button, 50, 50)
            compare(spy.count, 0)
            compare(button.state, "nomal")
            tryCompare(button, "canpress", true, 5000)
            mouseClick(button, 50, 50)
            compare(spy.count, 1)
        }

        // Items 24 and 25 lock each other out until an item 26 is pressed.
        function test_pressDelayGroupLock_data() {
            return [
                { tag: "24 locks 25", itattr: 25, pressed: 24, locked: true },
                { tag: "25 locks 24", itattr: 24, pressed: 25, locked: true },
                { tag: "24 leaves 24", itattr: 24, pressed: 24, locked: false },
                { tag: "25 leaves 25", itattr: 25, pressed: 25, locked: false },
                { tag: "24 leaves other items", itattr: 8, pressed: 24, locked: false },
                { tag: "other items lock nothing", itattr: 25, pressed: 8, locked: false }
            ]
        }

        function test_pressDelayGroupLock(data) {
            var buttons = [createTemporaryObject(lockButton, root),
                           createTemporaryObject(thrLockButton, root, { x: 200 })]
            for (var i = 0; i < buttons.length; ++i) {
                var button = buttons[i]
                button.itattr = data.itattr
                spyOn(button, "clicked")
                button.pressdelay(data.pressed)
                compare(button.lockpress, data.locked)
                tryCompare(button, "canpress", true, 5000)
                mouseClick(button, 50, 50)
                compare(spy.count, data.locked ? 0 : 1)

                if (data.locked) {
                    button.pressdelay(26)
                    compare(button.lockpress, false)
                    mouseClick(button, 50, 50)
                    compare(spy.count, 0) // still within the delay
                    tryCompare(button, "canpress", true, 5000)
                    mouseClick(button, 50, 50)
                    compare(spy.count, 1)
                }
            }
        }

        function test_thrLockButtonDisabledShowsItsImageAndIgnoresClicks() {
            var button = createTemporaryObject(thrLockButton, root)
            spyOn(button, "clicked")
            button.state = "disable"
            tryVerify(function () { return showsImage(button, "private_2_normal.png") }, 3000)
            mouseClick(button, 50, 50)
            compare(spy.count, 0)
            compare(button.state, "disable")
        }

        // ---- Keypad ----

        function test_keypadKeys_data() {
            return [
                { tag: "code entry keypad", type: 0, last: "#", lastImage: "private_pound_sign_normal.png" },
                { tag: "code setting keypad", type: 1, last: "ok", lastImage: "private_ok_normal.png" }
            ]
        }

        function test_keypadKeys(data) {
            var pad = createTemporaryObject(keypad, root, { type: data.type })
            spyOn(pad, "numberChanged")
            var keyWidth = (658 - 5 * 10) / 6
            var keyHeight = (256 - 20) / 2
            var sent = []
            for (var row = 0; row < 2; ++row) {
                for (var column = 0; column < 6; ++column) {
                    var x = column * (keyWidth + 10) + keyWidth / 2
                    var y = row * keyHeight + keyHeight / 2
                    mouseMove(pad, x, y)
                    mouseClick(pad, x, y)
                    sent.push(spy.signalArguments[spy.count - 1][0])
                }
            }
            compare(sent, ["1", "2", "3", "4", "5", "del", "6", "7", "8", "9", "0", data.last])

            // The images of a few keys, at rest (the pointer has left them).
            mouseMove(root, 700, 700)
            var image = grabImage(pad)
            var centre = function (column, row) {
                return image.pixel(column * (keyWidth + 10) + keyWidth / 2, row * keyHeight + keyHeight * 0.15)
            }
            tryVerify(function () {
                image = grabImage(pad)
                return isPlaceholder(centre(5, 1), data.lastImage)
            }, 3000)
            verify(isPlaceholder(centre(0, 0), "private_1_normal.png"))
            verify(isPlaceholder(centre(5, 0), "private_del2_normal.png"))
            verify(isPlaceholder(centre(4, 1), "private_0_normal.png"))
        }

        // ---- Text field ----

        function test_lineInputNeverShowsTheText_data() {
            return [ { tag: "type 1", type: 1 }, { tag: "type 0", type: 0 } ]
        }

        function test_lineInputNeverShowsTheText(data) {
            var field = createTemporaryObject(lineInput, root, { type: data.type, prefix: "PIN" })
            field.forceActiveFocus()
            var before = grabImage(field)
            verify(field.children[0].visible) // the hint
            keyClick(Qt.Key_7)
            // Masked from the first character on, with no delay.
            compare(field.text, "7")
            verify(field.txtEditor.displayText !== "7")
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_1)
            compare(field.text, "7391")
            compare(field.txtEditor.displayText.length, 4)
            for (var i = 0; i < 4; ++i)
                verify("7391".indexOf(field.txtEditor.displayText.charAt(i)) < 0)
            verify(!field.children[0].visible)

            // Empty again: the hint is back.
            for (var k = 0; k < 4; ++k)
                keyClick(Qt.Key_Backspace)
            compare(field.text, "")
            verify(field.children[0].visible)
        }

        // ---- Swipe pages ----

        // Drags the pages by offset pixels of content movement (positive: the
        // content moves left, toward the next page) and lets go after a pause,
        // so that the release throws nothing.
        function dragPages(holder, offset) {
            var pages = holder.pages
            var start = pages.contentX
            var x = 360
            var y = 200
            var step = offset > 0 ? -1 : 1
            mousePress(holder, x, y)
            // Past the drag threshold first, then one pixel at a time until the
            // content has moved exactly as far as asked.
            for (var i = 0; i < 200 && Math.round(pages.contentX - start) !== offset; ++i) {
                x += step
                mouseMove(holder, x, y, 10)
            }
            var moved = Math.round(pages.contentX - start)
            mouseRelease(holder, x, y, Qt.LeftButton, Qt.NoModifier, 300)
            return moved
        }

        function test_swipePagesSnapAtTheThreshold_data() {
            return [
                { tag: "first page, 29 left: back", page: 0, offset: 29, result: 0 },
                { tag: "first page, 31 left: next", page: 0, offset: 31, result: 1 },
                { tag: "middle page, 29 left: back", page: 1, offset: 29, result: 1 },
                { tag: "middle page, 31 left: next", page: 1, offset: 31, result: 2 },
                { tag: "middle page, 29 right: back", page: 1, offset: -29, result: 1 },
                { tag: "middle page, 31 right: previous", page: 1, offset: -31, result: 0 },
                { tag: "last page, 29 right: back", page: 2, offset: -29, result: 2 },
                { tag: "last page, 31 right: previous", page: 2, offset: -31, result: 1 },
                { tag: "last page, past its end: back", page: 2, offset: 40, result: 2 }
            ]
        }

        function test_swipePagesSnapAtTheThreshold(data) {
            var holder = createTemporaryObject(swipeHolder, root)
            var pages = holder.pages
            pages.pageindex = data.page
            pages.contentX = data.page * 720
            spyOn(pages, "pageswipe")

            compare(dragPages(holder, data.offset), data.offset)
            tryCompare(pages, "contentX", data.result * 720, 3000)
            compare(pages.pageindex, data.result)
            if (data.result === data.page) {
                compare(spy.count, 0)
            } else {
                compare(spy.count, 1)
                compare(spy.signalArguments[0][0], data.result)
            }
        }

        // A quick swipe throws the content on to the end of the pages; the snap
        // then takes it one page on from where it started.
        function test_swipePagesQuickSwipeMovesOnePage_data() {
            return [
                { tag: "first page to the left", page: 0, direction: -1, result: 1 },
                { tag: "middle page to the left", page: 1, direction: -1, result: 2 },
                { tag: "middle page to the right", page: 1, direction: 1, result: 0 }
            ]
        }

        function test_swipePagesQuickSwipeMovesOnePage(data) {
            var holder = createTemporaryObject(swipeHolder, root)
            var pages = holder.pages
            pages.pageindex = data.page
            pages.contentX = data.page * 720
            spyOn(pages, "pageswipe")
            var x = 360
            mousePress(holder, x, 200)
            for (var i = 0; i < 6; ++i) {
                x += 20 * data.direction
                mouseMove(holder, x, 200, 5)
            }
            mouseRelease(holder, x, 200, Qt.LeftButton, Qt.NoModifier, 5)
            tryCompare(spy, "count", 1, 10000)
            compare(spy.signalArguments[0][0], data.result)
            tryCompare(pages, "contentX", data.result * 720, 10000)
            compare(pages.pageindex, data.result)
        }

        function test_swipePagesGoBackToTheStartWhenResized() {
            var holder = createTemporaryObject(swipeHolder, root)
            var pages = holder.pages
            pages.contentX = 720
            holder.width = 600
            compare(pages.contentX, 0)
        }

        // ---- Page view ----

        function test_pageControlStepsWithTheArrowKeys() {
            var control = createTemporaryObject(pageControl, root)
            spyOn(control, "pageChanged")
            control.children[0].forceActiveFocus()
            keyClick(Qt.Key_Right)
            tryCompare(spy, "count", 1, 3000)
            compare(spy.signalArguments[0][0], 1)
            tryVerify(function () { return !control.children[0].moving }, 3000)
            keyClick(Qt.Key_Left)
            tryCompare(spy, "count", 2, 3000)
            compare(spy.signalArguments[1][0], 0)
            // The current page sits in the middle of the control.
            tryVerify(function () {
                return Qt.colorEqual(pixel(control, 200, 100), "red")
            }, 3000)
        }

        // ---- Date field ----

        function typeTime(input, text) {
            var field = findChild(input, "timeField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
            keyClick(Qt.Key_Return)
        }

        function test_timeInputAcceptsOnlyWhatReadsBack_data() {
            return [
                { tag: "no leading zeros", text: "2018/5/1 8:05", accepted: true },
                { tag: "two-digit month, day and hour", text: "2018/12/31 23:59", accepted: true },
                { tag: "leading zero in the month", text: "2018/05/1 8:05", accepted: false },
                { tag: "leading zero in the hour", text: "2018/5/1 08:05", accepted: false },
                { tag: "one-digit minutes", text: "2018/5/1 8:5", accepted: false },
                { tag: "31st of April", text: "2018/4/31 8:05", accepted: false },
                { tag: "29th of February of a common year", text: "2019/2/29 8:05", accepted: false },
                { tag: "hour 24", text: "2018/5/1 24:00", accepted: false },
                { tag: "no time", text: "2018/5/1", accepted: false },
                { tag: "not a date", text: "tomorrow", accepted: false }
            ]
        }

        function test_timeInputAcceptsOnlyWhatReadsBack(data) {
            var input = createTemporaryObject(timeInput, root)
            typeTime(input, "2017/1/2 3:04")
            compare(input.oldTime, "2017/1/2 3:04")
            typeTime(input, data.text)
            if (data.accepted) {
                compare(input.strTime, data.text)
                compare(input.oldTime, data.text)
            } else {
                compare(input.strTime, "2017/1/2 3:04")
                compare(input.oldTime, "2017/1/2 3:04")
            }
        }

        function test_timeInputIconSendsClicked() {
            var input = createTemporaryObject(timeInput, root)
            spyOn(input, "clicked")
            mouseClick(input, 300 - 25 + 8, 4 + 8)
            compare(spy.count, 1)
        }

        // ---- Sensor view ----

        function test_temperatureViewShowsItsDigits() {
            var view = createTemporaryObject(tempView, root)
            var names = []
            for (var i = 0; i < 10; ++i)
                names.push("private_" + i + "_normal.png")
            for (var j = 0; j < 10; ++j)
                names.push("private_" + j + "_focus.png")
            names.push("private_dot_focus.png", "private_dot_normal.png", "private_del2_normal.png")
            for (var k = 0; k < names.length; ++k)
                view.imageslist.add(names[k])
            view.currtemp = 168
            Support.updatecurrtemp(null, view)

            // 1, 6, point, small 8 and the degree sign; the second decimal is hidden.
            var image = null
            tryVerify(function () {
                image = grabImage(view)
                return isPlaceholder(image.pixel(5, 5), "private_1_normal.png")
            }, 3000)
            verify(isPlaceholder(image.pixel(45, 5), "private_6_normal.png"))
            verify(isPlaceholder(image.pixel(105, 5), "private_8_focus.png"))
            verify(isPlaceholder(image.pixel(175, 5), "private_dot_normal.png"))
            verify(!findChild(view, "poin_2").visible)
            verify(findChild(view, "poin_1").visible)
        }
    }
}
