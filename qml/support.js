// The script library of every page, imported as "Support". It is not a
// shared library: each importing document instance gets its own copy of the
// variables below, so one page's day list or name map never leaks into
// another page.

var managerobj = null
var managerPath = ""
var levelComp
var levelparent = null
var name_map = null
var mDayList = new List()
var firstNumber
var lastNumber

// ---- Page creation ----

function loadManager(file, parent) {
    managerPath = file
    levelparent = parent
    console.log("loading level:" + file)
    levelComp = Qt.createComponent(file)
    if (levelComp.status === Component.Ready) {
        console.log("loading level_1")
        finishCreation()
    } else {
        console.log("loading level_2:" + levelComp.status)
        // A file that is missing or does not compile is already in error
        // here and never changes status again: report it now.
        if (levelComp.status === Component.Loading)
            levelComp.statusChanged.connect(finishCreation)
        else
            finishCreation()
    }
}

function finishCreation() {
    if (levelComp.status === Component.Ready) {
        managerobj = levelComp.createObject(levelparent)
        console.log("creating object_1")
        if (managerobj === null)
            console.log("Error creating object")
    } else if (levelComp.status === Component.Error) {
        console.log("Error loading component:", levelComp.errorString().trim())
    }
}

function cleanManager() {
    console.log("destroy object")
    if (managerobj !== null)
        managerobj.destroy()
    managerobj = null
    levelparent = null
}

function goDoWithParamFun(file, parent) {
    var component = Qt.createComponent(file)
    if (component.status !== Component.Ready)
        return null
    return component.createObject(parent)
}

function goDoWithParamAndCallbackFun(file, opener, handler, param) {
    var component = Qt.createComponent(file)
    if (component.status !== Component.Ready)
        return
    var page = component.createObject(opener, {"commonParam": param, "parentPage": opener})
    if (page === null)
        return
    if (page.callBack !== undefined && typeof handler === "function")
        page.callBack.connect(handler)
}

// ---- Closing the pages behind the code ----

// A page opened by goDoWithParamAndCallbackFun knows its opener.
function isOpenedPage(item) {
    return item.parentPage !== undefined && item.parentPage !== null
}

// The code entry pages under item with every page opened above them, in the
// order they are drawn (an opener before its pages, a page before the ones
// opened after it).
function collectCodePages(item, underCode, pages) {
    var children = item.children
    for (var i = 0; i < children.length; ++i) {
        var child = children[i]
        var isCode = child.objectName === "InputPasswordPage"
        if (isCode || (underCode && isOpenedPage(child)))
            pages.push(child)
        collectCodePages(child, underCode || isCode, pages)
    }
}

// The return button of a page: the first item named "returnButton" below
// it, not counting the pages opened above it.
function findReturnButton(item) {
    var children = item.children
    for (var i = 0; i < children.length; ++i) {
        var child = children[i]
        if (child.objectName === "returnButton")
            return child
        if (isOpenedPage(child))
            continue
        var button = findReturnButton(child)
        if (button !== null)
            return button
    }
    return null
}

// Closes the topmost of the code entry pages under root and the pages opened
// above them (the administrator menu and its pages) as its return button
// closes it: its opener hears what a return tells it, and the page keeps
// what a return keeps and drops what a return drops (typed digits, a
// half-typed key, steppers not confirmed). A page that reports "destroy" on
// its return takes its opener with it, as on a return. Called again once
// the destroyed pages are gone, it closes the next one down, so the whole
// chain closes from the top as a finger would close it. returned holds the
// pages returned so far: one that its return left open, or one without a
// return button, is destroyed instead. False when there was none to close.
function closeTopCodePage(root, returned) {
    var pages = []
    collectCodePages(root, false, pages)
    if (pages.length === 0)
        return false
    var page = pages[pages.length - 1]
    var button = returned.indexOf(page) < 0 ? findReturnButton(page) : null
    returned.push(page)
    if (button !== null)
        button.clicked()
    else
        page.destroy()
    return true
}

// ---- Collections ----

function List() {
    this.value = []
}

List.prototype.isKelvaraList = true

List.prototype.init = function () {
    this.value = []
}

List.prototype.size = function () {
    return this.value.length
}

List.prototype.add = function (element) {
    this.value.push(element)
}

List.prototype.addAll = function (other) {
    if (!isList(other))
        return
    for (var i = 0; i < other.size(); ++i)
        this.value.push(other.get(i))
}

List.prototype.toArray = function () {
    return this.value
}

List.prototype.get = function (index) {
    return this.value[index]
}

List.prototype.clear = function () {
    this.value = []
}

List.prototype.isEmpty = function () {
    return this.value.length === 0
}

List.prototype.indexOf = function (element) {
    for (var i = 0; i < this.value.length; ++i) {
        if (this.value[i] === element)
            return i
    }
    return -1
}

List.prototype.contains = function (element) {
    return this.indexOf(element) >= 0
}

List.prototype.remove = function (index) {
    if (this.value.length === 0 || index < 0)
        return
    if (index >= this.value.length)
        index = this.value.length - 1
    this.value.splice(index, 1)
}

// Lists made by another page's copy of this script count as lists too.
function isList(object) {
    return object !== null && typeof object === "object" && object.isKelvaraList === true
}

function HashMap() {
    this.entries = {}
    this.count = 0
}

HashMap.prototype.isEmpty = function () {
    return this.count === 0
}

HashMap.prototype.containsKey = function (key) {
    return Object.prototype.hasOwnProperty.call(this.entries, key)
}

HashMap.prototype.containsValue = function (value) {
    for (var key in this.entries) {
        if (Object.prototype.hasOwnProperty.call(this.entries, key) && this.entries[key] === value)
            return true
    }
    return false
}

HashMap.prototype.put = function (key, value) {
    if (!this.containsKey(key))
        this.count++
    this.entries[key] = value
}

HashMap.prototype.get = function (key) {
    return this.containsKey(key) ? this.entries[key] : null
}

HashMap.prototype.remove = function (key) {
    if (this.containsKey(key)) {
        delete this.entries[key]
        this.count--
    }
}

HashMap.prototype.values = function () {
    var out = []
    for (var key in this.entries) {
        if (Object.prototype.hasOwnProperty.call(this.entries, key))
            out.push(this.entries[key])
    }
    return out
}

HashMap.prototype.keySet = function () {
    var out = []
    for (var key in this.entries) {
        if (Object.prototype.hasOwnProperty.call(this.entries, key))
            out.push(key)
    }
    return out
}

HashMap.prototype.size = function () {
    return this.count
}

HashMap.prototype.clear = function () {
    this.entries = {}
    this.count = 0
}

function initHashMap() {
    if (name_map === null)
        name_map = new HashMap()
}

function clearHashMap() {
    if (name_map !== null) {
        name_map.clear()
        name_map = null
    }
}

function addHashMap(key, value) {
    if (name_map !== null)
        name_map.put(key, value)
}

function initList(id) {
    if (name_map === null)
        return null
    var stored = name_map.get(id)
    return isList(stored) ? stored : new List()
}

function clearList(list) {
    if (list !== null && list !== undefined)
        list.clear()
}

function addList(list, value) {
    if (list !== null && list !== undefined)
        list.add(value)
    return getListValue(list)
}

function remove(list, index) {
    if (list !== null && list !== undefined && !list.isEmpty())
        list.remove(index)
    return getListValue(list)
}

function getListValue(list) {
    if (list === null || list === undefined)
        return ""
    var text = ""
    for (var i = 0; i < list.size(); ++i)
        text += list.get(i)
    return text
}

// ---- Items and devices ----

function getItemState(itobj, item, state) {
    var current = itobj.GetItemState(item)
    if (current === 1)
        return "press"
    if (current === 0)
        return "nomal"
    return state
}

function setItemState(itobj, item, state) {
    if (state === "press")
        itobj.SetItemState(item, 1)
    else if (state === "nomal")
        itobj.SetItemState(item, 0)
}

function setpressvalue(itobj, idx, devid) {
    // Level 0 of the temperature picker is 16 degrees.
    itobj.SetArcAutoTemp(devid, idx + 16)
}

function setarcautoonoff(itobj, devid, onoff) {
    itobj.SetArcAutoState(devid, onoff)
}

function getCurrTemp(itobj, view) {
    if (view.devtype === 2)
        return itobj.GetArcCurrTemp(view.devid, view.decimal_len)
    if (view.devtype === 4)
        return itobj.GetModbusCurrTemp(view.itemid, view.datatype, view.decimal_len)
    return 0
}

function getCurrHumi(itobj, view) {
    if (view.devtype === 2)
        return itobj.GetArcCurrHumi(view.devid, view.decimal_len)
    if (view.devtype === 4)
        return itobj.GetModbusCurrHumi(view.itemid, view.datatype, view.decimal_len)
    return 0
}

function testlog(flag, a, b) {
    console.log(flag ? a : b)
}

// ---- Images, code entry, text and dates ----

// Images of a sensor view: 0-9 large digits, 10-19 small digits, 20 the
// decimal point, 21 the degree sign (temperature) or the humidity icon, 22
// the percent sign. The view's value is the reading times 10^decimal_len.
function drawReading(view, value, humidity) {
    var images = view.imageslist
    var len = view.decimal_len
    if (images === null || images === undefined)
        return
    if (len >= 1 && len <= 4) {
        // A reading below zero has no digits to show, and neither view has
        // room for a minus sign.
        if (value < 0)
            value = 0
        var scale = Math.pow(10, len)
        var tens = Math.floor(value / (scale * 10))
        var units = Math.floor(value / scale) % 10
        var decimals = []
        for (var k = 1; k <= len; ++k)
            decimals.push(Math.floor(value / Math.pow(10, len - k)) % 10)
        if (tens >= 10) {
            tens = 9
            units = 9
            for (var d = 0; d < decimals.length; ++d)
                decimals[d] = 9
        }
        view.tens_Image = images.get(tens)
        view.single_Image = images.get(units)
        view.poin_Image = images.get(20)
        var names = ["poin_1_Image", "poin_2_Image", "poin_3_Image", "poin_4_Image"]
        for (var i = 0; i < decimals.length; ++i)
            view[names[i]] = images.get(10 + decimals[i])
        if (humidity)
            view.icon_Image = images.get(21)
    }
    view.degr_Image = images.get(humidity ? 22 : 21)
}

function updatecurrtemp(itobj, view) {
    drawReading(view, view.currtemp, false)
}

function updatecurrhumi(itobj, view) {
    drawReading(view, view.currhumi, true)
}

function addpressimages(list) {
    if (arguments.length < 2)
        return
    for (var i = 1; i < arguments.length; ++i)
        list.add(arguments[i])
}

function setcurrimage(element) {
    if (element.imageslist !== null && element.imageslist !== undefined)
        element.curr_Image = element.imageslist.get(element.curr_index)
}

// Steps an image list by one (delta 1 or -1) within 0 .. count - 1.
function stepImage(element, other, delta) {
    console.log((delta > 0 ? "item inc index:" : "item dec index:") + element.curr_index)
    var next = element.curr_index + delta
    if (next < 0 || next > element.count - 1)
        return
    element.curr_index = next
    if (other !== null && other !== undefined)
        other.curr_index = next
    setcurrimage(element)
    console.log("curindex:" + element.curr_Image)
}

function pressinc(element, other) {
    stepImage(element, other, 1)
}

function pressdec(element, other) {
    stepImage(element, other, -1)
}

function updataPassWordFun(code) {
    var n = code.length
    if (n < 0 || n > 4)
        return
    var dots = [iamge1, iamge2, iamge3, iamge4]
    for (var i = 0; i < 4; ++i)
        dots[i].source = i < n ? "private_dot_focus.png" : "private_dot_normal.png"
}

function doOperation(field, op) {
    var editor = field.txtEditor !== undefined ? field.txtEditor : field
    if (op === "del") {
        if (editor.selectionStart !== editor.selectionEnd) {
            editor.remove(editor.selectionStart, editor.selectionEnd)
        } else {
            var at = editor.cursorPosition
            if (at > 0) {
                editor.remove(at - 1, at)
                editor.cursorPosition = at - 1
            }
        }
    } else {
        editor.insert(editor.cursorPosition, op)
    }
}

function doCompareFun(a, b) {
    return a === b
}

function initWeekSource() {
    var list = new List()
    list.add("private_monday.png")
    list.add("private_tuesday.png")
    list.add("private_wednesday.png")
    list.add("private_thursday.png")
    list.add("private_friday.png")
    list.add("private_saturday.png")
    list.add("private_sunday.png")
    return list
}

// characters: the characters of a week text such as "1:2:3:4:5" (a List, an
// array or the text itself). Gives seven flags, Monday first: 0 for a day
// that follows the first day of the text, 1 otherwise.
function initWeekShow(characters) {
    mDayList.clear()
    var count = isList(characters) ? characters.size() : characters.length
    for (var i = 0; i < count; ++i) {
        var c = isList(characters) ? characters.get(i) : characters[i]
        if (c !== ":")
            mDayList.add(Number(c))
    }
    firstNumber = mDayList.isEmpty() ? -1 : mDayList.get(0) - 1
    lastNumber = mDayList.isEmpty() ? -1 : mDayList.get(mDayList.size() - 1) - 1
    var flags = new List()
    for (var day = 1; day <= 7; ++day) {
        var followOn = mDayList.contains(day) && mDayList.indexOf(day) !== 0
        flags.add(followOn ? 0 : 1)
    }
    return flags
}

function getFirstDaySource(list, index) {
    return list.get(index)
}

function stringSplitFun(list, text, separator) {
    var pieces = String(text).split(separator)
    for (var i = 0; i < pieces.length; ++i)
        list.add(pieces[i])
}

function getWeekDayName(i) {
    var names = ["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"]
    return (i >= 0 && i <= 6) ? names[i] : ""
}

function getImageSource(key) {
    return "private_tt_" + key + ".png"
}

function setCurTime(text) {
    hourh.source = getImageSource(text.charAt(0))
    hourl.source = getImageSource(text.charAt(1))
    minh.source = getImageSource(text.charAt(3))
    minl.source = getImageSource(text.charAt(4))
}

function currentDateTime() {
    var days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
    var now = new Date()
    var month = now.getMonth() + 1
    return now.getFullYear() + "-" + (month < 10 ? "0" : "") + month + "-" + now.getDate() + " "
            + days[now.getDay()]
}
