// Two pages' ItemState elements, as the pages declare them. The test calls
// the functions below and checks what they report.
import QtQuick 2.0
import ItemState 1.0

Item {
    id: root

    property int changedOnFirst: 0
    property int changedOnSecond: 0
    property string lastChange: ""
    property int meetingsOnFirst: 0
    property int meetingsOnSecond: 0

    ItemState {
        id: first
        onItemStateChanged: {
            root.changedOnFirst++
            root.lastChange = itid + "=" + status
        }
        onUpDataMeetingListSignal: root.meetingsOnFirst++
    }

    ItemState {
        id: second
        onItemStateChanged: root.changedOnSecond++
        onUpDataMeetingListSignal: root.meetingsOnSecond++
    }

    // The kind of each name on the element: "function" when QML may call it.
    function kinds(names) {
        var out = []
        for (var i = 0; i < names.length; ++i)
            out.push(typeof first[names[i]])
        return out
    }

    function pageStates() {
        first.InitItemLocalState(4, "0x0401", 1, 8)
        var shown = second.GetItemLocalState(4, "0x0401")
        first.SetItemLocalState(4, "0x0401", 0)
        return [shown, second.GetItemLocalState(4, "0x0401"), second.GetItemLastState(4, "0x0401"),
                second.GetItemLocalState(5, "0x0401"), second.GetItemState("nothing")]
    }

    function unlock() {
        first.SetTempCustomUnLock(true)
        return [first.GetTempCustomUnLock(), second.GetTempCustomUnLock()]
    }

    function devices() {
        first.InitDeviceClass("lamp", 9, "hall", 1, "0x0901", "", 8, "relay:0x09;index:0x03")
        first.CreateDevicesClass()
        second.SetItemState("0x0901", 1)
        return [first.GetItemState("0x0901"), second.GetItemState("0x0901")]
    }

    function timers() {
        var index = first.AddTimer(first.GetTimerCount(), 0, 0, "clock", "", "07:30", "1:3:5", true)
        first.AddTimerDevice(index, 2, "0x0901", 1, 8, 1)
        second.SetTimerTime(index, "08:15")
        first.SetWeekList("1:3:5")
        first.ChangeWeekValue(6, true)
        second.SetCurTimerIndex(index)
        return [index, second.GetTimerTotalCount(), second.GetTimerCount(), first.GetTimerTime(index),
                second.GetTimerWeek(index), second.GetDevicesListCount(index),
                second.GetDeviceIndex(index, 0), second.GetDeviceCurState(index, 0),
                second.GetWeekListStr(), second.GetWeekDayCount(), second.IsWeekExist(6),
                first.GetCurTimerIndex(), second.HasTimerOpen(), second.GetTimerName(index)]
    }

    function settings() {
        first.cfg_SetLangID(1)
        first.SetCommonParam(42)
        first.cfg_SetSeason("0x02")
        return [second.cfg_GetLangID(), second.GetCommonParam(), second.cfg_GetSeason(),
                second.cfg_GetScreenSave()]
    }

    function meeting() {
        first.InitDevicesList("lamp", 0, 0, "on", "0x0901", 1, 8)
        second.doAddMeetingCustomSlot("review", "2030-01-02", "10:00", "11:00", "Wu", "1234")
        return [first.GetMeetingCount(), first.GetMeetingTheme(0), first.GetMeetingStartTime(0),
                first.GetMeetingCode(0)]
    }

    function notifyFirst() {
        first.SystemSignalItemstatusChanged("0x0401", 1)
    }

    function sensors() {
        return [first.GetArcCurrTemp("0x09", 1), first.GetArcCurrHumi("0x09", 1),
                first.GetModbusCurrTemp("0x0901", 0, 2), first.StartModbus("0x09")]
    }
}
