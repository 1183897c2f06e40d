// support.js, the script library of every page: its pure functions as tables
// of cases, the page mechanism's opening of pages, and the per-page copies
// of its variables.
import QtQuick 2.12
import QtTest 1.2
import ItemState 1.0
import "qrc:/support.js" as Support

TestCase {
    id: testCase
    name: "SupportJs"

    // The four code dots and the four clock digits that the script sets on
    // the calling page, by these ids.
    QtObject { id: iamge1; property string source: "" }
    QtObject { id: iamge2; property string source: "" }
    QtObject { id: iamge3; property string source: "" }
    QtObject { id: iamge4; property string source: "" }
    QtObject { id: hourh; property string source: "" }
    QtObject { id: hourl; property string source: "" }
    QtObject { id: minh; property string source: "" }
    QtObject { id: minl; property string source: "" }

    ItemState { id: realItemState }

    Component {
        id: sensorView
        QtObject {
            property int decimal_len: 1
            property int currtemp: 0
            property int currhumi: 0
            property var imageslist: null
            property string tens_Image: "-"
            property string single_Image: "-"
            property string poin_Image: "-"
            property string poin_1_Image: "-"
            property string poin_2_Image: "-"
            property string poin_3_Image: "-"
            property string poin_4_Image: "-"
            property string degr_Image: "-"
            property string icon_Image: "-"
        }
    }

    Component {
        id: lineInput
        Item {
            property alias txtEditor: editor
            TextInput { id: editor }
        }
    }

    Component {
        id: stepper
        QtObject {
            property int count: 3
            property int curr_index: 0
            property string curr_Image: ""
            property var imageslist: null
        }
    }

    Component {
        id: opener
        Item {
            property var messages: []
            function doCallBackWord(msg) { messages.push(msg) }
        }
    }

    // The 23 images of a sensor view: large digits L0..L9, small digits
    // S0..S9, the point, the unit (degree sign or humidity icon), percent.
    function sensorImages() {
        var list = new Support.List()
        for (var i = 0; i < 10; ++i)
            list.add("L" + i)
        for (i = 0; i < 10; ++i)
            list.add("S" + i)
        list.add("point")
        list.add("unit")
        list.add("percent")
        return list
    }

    function listOf(values) {
        var list = new Support.List()
        for (var i = 0; i < values.length; ++i)
            list.add(values[i])
        return list
    }

    function test_sensorDigits_data() {
        var images = ["tens_Image", "single_Image", "poin_Image", "poin_1_Image", "poin_2_Image",
                      "poin_3_Image", "degr_Image", "icon_Image"]
        return [
            {tag: "temperature 16.8", humidity: false, len: 1, value: 168,
             shown: ["L1", "L6", "point", "S8", "-", "-", "unit", "-"]},
            {tag: "temperature -2.5 shows zero", humidity: false, len: 1, value: -25,
             shown: ["L0", "L0", "point", "S0", "-", "-", "unit", "-"]},
            {tag: "temperature 100.0 shows 99.9", humidity: false, len: 1, value: 1000,
             shown: ["L9", "L9", "point", "S9", "-", "-", "unit", "-"]},
            {tag: "temperature 23.456", humidity: false, len: 3, value: 23456,
             shown: ["L2", "L3", "point", "S4", "S5", "S6", "unit", "-"]},
            {tag: "temperature without decimals sets only the unit", humidity: false, len: 0,
             value: 23, shown: ["-", "-", "-", "-", "-", "-", "unit", "-"]},
            {tag: "humidity 4.56", humidity: true, len: 2, value: 456,
             shown: ["L0", "L4", "point", "S5", "S6", "-", "percent", "unit"]},
            {tag: "humidity 100.5 shows 99.9", humidity: true, len: 1, value: 1005,
             shown: ["L9", "L9", "point", "S9", "-", "-", "percent", "unit"]},
            {tag: "humidity below zero shows zero", humidity: true, len: 1, value: -7,
             shown: ["L0", "L0", "point", "S0", "-", "-", "percent", "unit"]},
            {tag: "humidity without decimals sets only the percent sign", humidity: true, len: 5,
             value: 40, shown: ["-", "-", "-", "-", "-", "-", "percent", "-"]}
        ].map(function (row) { row.images = images; return row })
    }

    function test_sensorDigits(data) {
        var view = createTemporaryObject(sensorView, testCase, {decimal_len: data.len})
        view.imageslist = sensorImages()
        if (data.humidity) {
            view.currhumi = data.value
            Support.updatecurrhumi(realItemState, view)
        } else {
            view.currtemp = data.value
            Support.updatecurrtemp(realItemState, view)
        }
        var got = data.images.map(function (name) { return view[name] })
        compare(got, data.shown)
    }

    function test_weekMarks_data() {
        return [
            {tag: "Monday to Friday", text: "1:2:3:4:5", flags: [1, 0, 0, 0, 0, 1, 1], first: 0, last: 4},
            {tag: "one day", text: "6", flags: [1, 1, 1, 1, 1, 1, 1], first: 5, last: 5},
            {tag: "days apart", text: "3:5:7", flags: [1, 1, 1, 1, 0, 1, 0], first: 2, last: 6},
            {tag: "weekend", text: "6:7", flags: [1, 1, 1, 1, 1, 1, 0], first: 5, last: 6}
        ]
    }

    function test_weekMarks(data) {
        var characters = new Support.List()
        Support.stringSplitFun(characters, data.text, "")
        // A page that draws a second row reads its days afresh.
        Support.initWeekShow(listOf(["2", ":", "4"]))
        compare(Support.initWeekShow(characters).toArray(), data.flags)
        compare(Support.firstNumber, data.first)
        compare(Support.lastNumber, data.last)
    }

    function test_weekSources() {
        var sources = Support.initWeekSource()
        compare(sources.size(), 7)
        compare(Support.getFirstDaySource(sources, 0), "private_monday.png")
        compare(Support.getFirstDaySource(sources, 6), "private_sunday.png")
    }

    function test_remove_data() {
        return [
            {tag: "index past the end removes the last", values: ["a", "b", "c"], index: 9, left: "ab"},
            {tag: "index at the end removes the last", values: ["a", "b", "c"], index: 3, left: "ab"},
            {tag: "first", values: ["a", "b", "c"], index: 0, left: "bc"},
            {tag: "middle", values: ["a", "b", "c"], index: 1, left: "ac"},
            {tag: "empty list stays empty", values: [], index: 0, left: ""}
        ]
    }

    function test_remove(data) {
        var list = listOf(data.values)
        compare(Support.remove(list, data.index), data.left)
        compare(Support.getListValue(list), data.left)
    }

    function test_listFunctionsWithoutList() {
        compare(Support.remove(null, 0), "")
        compare(Support.addList(null, "x"), "")
        compare(Support.getListValue(null), "")
        Support.clearList(null)
    }

    function test_listOperations() {
        var list = listOf(["a", null, "c"])
        compare(list.indexOf(null), 1)
        compare(list.indexOf("1"), -1)
        verify(!list.contains(undefined))
        var other = listOf([1])
        other.addAll(list)
        other.addAll(["not", "a", "list"])
        compare(other.toArray(), [1, "a", null, "c"])
        compare(Support.addList(other, "z"), "1anullcz")
        Support.clearList(other)
        verify(other.isEmpty())
        compare(Support.addList(other, "again"), "again")
        verify(Support.isList(other))
        verify(!Support.isList([1, 2]))
    }

    function test_hashMap() {
        var map = new Support.HashMap()
        verify(map.isEmpty())
        map.put("a", 1)
        map.put("a", 2)
        map.put("b", null)
        compare(map.size(), 2)
        compare(map.get("a"), 2)
        compare(map.get("missing"), null)
        verify(map.containsValue(null))
        verify(!map.containsValue("2"))
        map.remove("missing")
        compare(map.size(), 2)
        map.remove("b")
        compare(map.size(), 1)
        compare(map.keySet(), ["a"])
        compare(map.values(), [2])
        map.clear()
        verify(map.isEmpty())
        verify(!map.containsKey("a"))
    }

    function test_getItemState_data() {
        return [
            {tag: "on", reads: 1, given: "x", shown: "press"},
            {tag: "off", reads: 0, given: "x", shown: "nomal"},
            {tag: "no state keeps the given state", reads: 2, given: "hover", shown: "hover"},
            {tag: "unknown keeps the given state", reads: -1, given: "nomal", shown: "nomal"}
        ]
    }

    function test_getItemState(data) {
        var itobj = {GetItemState: function (item) { return data.reads }}
        compare(Support.getItemState(itobj, "0x0101", data.given), data.shown)
    }

    function test_getItemStateOfAnItemNobodyConfigured() {
        compare(Support.getItemState(realItemState, "0x9999", "hover"), "hover")
    }

    function test_setItemState_data() {
        return [
            {tag: "press switches on", state: "press", calls: ["0x0101=1"]},
            {tag: "nomal switches off", state: "nomal", calls: ["0x0101=0"]},
            {tag: "hover switches nothing", state: "hover", calls: []}
        ]
    }

    function test_setItemState(data) {
        var calls = []
        var itobj = {SetItemState: function (item, state) { calls.push(item + "=" + state) }}
        Support.setItemState(itobj, "0x0101", data.state)
        compare(calls, data.calls)
    }

    function test_sensorReaders_data() {
        return [
            {tag: "air conditioner temperature", humidity: false, devtype: 2, call: "GetArcCurrTemp(0x05,1)"},
            {tag: "air conditioner humidity", humidity: true, devtype: 2, call: "GetArcCurrHumi(0x05,1)"},
            {tag: "modbus temperature", humidity: false, devtype: 4, call: "GetModbusCurrTemp(0x0401,3,1)"},
            {tag: "modbus humidity", humidity: true, devtype: 4, call: "GetModbusCurrHumi(0x0401,3,1)"},
            {tag: "other device", humidity: false, devtype: 1, call: ""}
        ]
    }

    function test_sensorReaders(data) {
        var called = ""
        function record(name) {
            return function () {
                called = name + "(" + Array.prototype.slice.call(arguments).join(",") + ")"
                return 42
            }
        }
        var itobj = {GetArcCurrTemp: record("GetArcCurrTemp"), GetArcCurrHumi: record("GetArcCurrHumi"),
                     GetModbusCurrTemp: record("GetModbusCurrTemp"),
                     GetModbusCurrHumi: record("GetModbusCurrHumi")}
        var view = {devtype: data.devtype, devid: "0x05", itemid: "0x0401", datatype: 3, decimal_len: 1}
        var value = data.humidity ? Support.getCurrHumi(itobj, view) : Support.getCurrTemp(itobj, view)
        compare(called, data.call)
        compare(value, data.call === "" ? 0 : 42)
    }

    function test_autoTemperatureLevel() {
        var calls = []
        var itobj = {SetArcAutoTemp: function (devid, temp) { calls.push(devid + ":" + temp) }}
        Support.setpressvalue(itobj, 0, "0x05")
        Support.setpressvalue(itobj, 9, "0x05")
        compare(calls, ["0x05:16", "0x05:25"])
    }

    function test_doOperation_data() {
        return [
            {tag: "insert at the end", text: "123", cursor: 3, select: [], op: "4", result: "1234", at: 4},
            {tag: "insert in the middle", text: "123", cursor: 1, select: [], op: "#", result: "1#23", at: 2},
            {tag: "delete before the cursor", text: "123", cursor: 2, select: [], op: "del", result: "13", at: 1},
            {tag: "delete at the start changes nothing", text: "123", cursor: 0, select: [], op: "del", result: "123", at: 0},
            {tag: "delete the selection", text: "12345", cursor: 4, select: [1, 4], op: "del", result: "15", at: 1}
        ]
    }

    function test_doOperation(data) {
        var field = createTemporaryObject(lineInput, testCase)
        field.txtEditor.text = data.text
        field.txtEditor.cursorPosition = data.cursor
        if (data.select.length === 2)
            field.txtEditor.select(data.select[0], data.select[1])
        Support.doOperation(field, data.op)
        compare(field.txtEditor.text, data.result)
        compare(field.txtEditor.cursorPosition, data.at)
    }

    function test_codeDots_data() {
        return [
            {tag: "none", code: "", focused: 0},
            {tag: "two", code: "12", focused: 2},
            {tag: "four", code: "12#4", focused: 4}
        ]
    }

    function test_codeDots(data) {
        Support.updataPassWordFun("1234")
        Support.updataPassWordFun(data.code)
        var dots = [iamge1.source, iamge2.source, iamge3.source, iamge4.source]
        for (var i = 0; i < 4; ++i)
            compare(dots[i], i < data.focused ? "private_dot_focus.png" : "private_dot_normal.png")
    }

    function test_codeDotsIgnoreLongerCodes() {
        Support.updataPassWordFun("12")
        Support.updataPassWordFun("12345")
        compare([iamge1.source, iamge2.source, iamge3.source, iamge4.source],
                ["private_dot_focus.png", "private_dot_focus.png", "private_dot_normal.png",
                 "private_dot_normal.png"])
    }

    function test_clockDigits() {
        Support.setCurTime("09:47")
        compare([hourh.source, hourl.source, minh.source, minl.source],
                ["private_tt_0.png", "private_tt_9.png", "private_tt_4.png", "private_tt_7.png"])
    }

    function test_imageStepper() {
        var element = createTemporaryObject(stepper, testCase)
        var other = createTemporaryObject(stepper, testCase)
        element.imageslist = listOf(["a.png", "b.png", "c.png"])
        Support.pressdec(element, other)
        compare(element.curr_index, 0)
        Support.pressinc(element, other)
        Support.pressinc(element, other)
        Support.pressinc(element, other)
        compare(element.curr_index, 2)
        compare(other.curr_index, 2)
        compare(element.curr_Image, "c.png")
        Support.pressdec(element, other)
        compare(element.curr_Image, "b.png")
        compare(other.curr_index, 1)
    }

    function test_addpressimages() {
        var list = new Support.List()
        Support.addpressimages(list)
        compare(list.size(), 0)
        Support.addpressimages(list, "a.png", "b.png")
        compare(list.toArray(), ["a.png", "b.png"])
    }

    function test_weekDayNames_data() {
        return [
            {tag: "0", i: 0, name: "SUN"}, {tag: "3", i: 3, name: "WED"}, {tag: "6", i: 6, name: "SAT"},
            {tag: "7", i: 7, name: ""}, {tag: "-1", i: -1, name: ""}
        ]
    }

    function test_weekDayNames(data) {
        compare(Support.getWeekDayName(data.i), data.name)
    }

    function test_textHelpers() {
        var pieces = new Support.List()
        Support.stringSplitFun(pieces, "08:45", ":")
        compare(pieces.toArray(), ["08", "45"])
        compare(Support.getImageSource("7"), "private_tt_7.png")
        verify(Support.doCompareFun("1", "1"))
        verify(!Support.doCompareFun("1", 1))
    }

    function test_currentDateTime() {
        var days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
        var now = new Date()
        var text = Support.currentDateTime()
        var month = now.getMonth() + 1
        var expected = now.getFullYear() + "-" + (month < 10 ? "0" + month : month) + "-"
                + now.getDate() + " " + days[now.getDay()]
        // Around midnight the day may turn between the two readings.
        if (text !== expected)
            expected = Support.currentDateTime()
        compare(text, expected)
        verify(/^\d{4}-\d\d-[1-9]\d? [A-Z][a-z]+day$/.test(text))
    }

    function test_pageOpensWithParameterAndCallBack() {
        var parentPage = createTemporaryObject(opener, testCase)
        Support.goDoWithParamAndCallbackFun(Qt.resolvedUrl("CallbackPage.qml"), parentPage,
                                            parentPage.doCallBackWord, "timer")
        compare(parentPage.children.length, 1)
        var page = parentPage.children[0]
        compare(page.commonParam, "timer")
        compare(page.parentPage, parentPage)
        page.callBack("destroy")
        compare(parentPage.messages, ["destroy"])
    }

    function test_missingOrBrokenPageOpensNothing_data() {
        return [{tag: "missing", file: "NoSuchPage.qml"}, {tag: "broken", file: "BrokenPage.qml"}]
    }

    function test_missingOrBrokenPageOpensNothing(data) {
        var parentPage = createTemporaryObject(opener, testCase)
        Support.goDoWithParamAndCallbackFun(Qt.resolvedUrl(data.file), parentPage,
                                            parentPage.doCallBackWord, "x")
        compare(parentPage.children.length, 0)
        compare(Support.goDoWithParamFun(Qt.resolvedUrl(data.file), parentPage), null)
    }

    function test_pageWithoutParameters() {
        var parentPage = createTemporaryObject(opener, testCase)
        var page = Support.goDoWithParamFun(Qt.resolvedUrl("CallbackPage.qml"), parentPage)
        verify(page !== null)
        compare(page.parent, parentPage)
        compare(page.commonParam, "")
    }

    function test_loadManagerCreatesAndCleansItsPage() {
        var parentPage = createTemporaryObject(opener, testCase)
        Support.loadManager(Qt.resolvedUrl("CallbackPage.qml"), parentPage)
        compare(parentPage.children.length, 1)
        compare(Support.managerobj, parentPage.children[0])
        Support.cleanManager()
        compare(Support.managerobj, null)
        tryVerify(function () { return parentPage.children.length === 0 })
    }

    function test_twoPagesKeepSeparateScriptState() {
        var component = Qt.createComponent(Qt.resolvedUrl("ScriptUser.qml"))
        var first = createTemporaryObject(component, testCase)
        var second = createTemporaryObject(component, testCase)

        compare(first.weekFlags("1:2:3:4:5"), [1, 0, 0, 0, 0, 1, 1])
        compare(second.weekFlags("7"), [1, 1, 1, 1, 1, 1, 1])
        compare([first.firstDay(), first.lastDay(), first.dayCount()], [0, 4, 5])
        compare([second.firstDay(), second.lastDay(), second.dayCount()], [6, 6, 1])

        first.makeMap()
        first.putInMap("k", 1)
        compare(first.mapSize(), 1)
        compare(second.mapSize(), -1)
        compare(second.listFor("k"), null)
        verify(first.listFor("k") !== null)
        // The test's own copy is untouched by both pages.
        compare(Support.name_map, null)
    }
}
