// A page that imports the script library, for the test of per-page script
// state: every instance must get its own copy of the script's variables.
import QtQuick 2.12
import "qrc:/support.js" as Support

Item {
    function weekFlags(text) { return Support.initWeekShow(text).toArray() }
    function firstDay() { return Support.firstNumber }
    function lastDay() { return Support.lastNumber }
    function dayCount() { return Support.mDayList.size() }
    function makeMap() { Support.initHashMap() }
    function mapSize() { return Support.name_map === null ? -1 : Support.name_map.size() }
    function putInMap(key, value) { Support.addHashMap(key, value) }
    function listFor(id) { return Support.initList(id) }
}
