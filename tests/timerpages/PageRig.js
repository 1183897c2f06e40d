// Helpers of the timer page tests: where the rows of the pages lie on the
// screen, and the names of images and timers.

// The timer list's rows start under its line at y 220 (2 high).
var timerListTop = 222
var timerRowHeight = 160
// The device choice page's rows start under its line at y 201, its list is
// 680 wide and centred.
var deviceListTop = 203
var deviceListLeft = 20
var deviceRowHeight = 131

function imageName(source) {
    var s = String(source)
    return s.substring(s.lastIndexOf("/") + 1)
}

// Timers that the store holds, as the test reads them.
function timers(store) {
    var out = []
    for (var i = 0; i < store.GetTimerTotalCount(); ++i)
        out.push({type: store.GetTimerType(i), time: store.GetTimerTime(i),
                  week: store.GetTimerWeek(i), on: store.GetTimerState(i)})
    return out
}

// Row i of a list view, laid out now (a view makes its rows when it next
// lays itself out); null when the list has no such row.
function row(view, i) {
    view.forceLayout()
    return view.itemAtIndex(i)
}
