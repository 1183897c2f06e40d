// Stands in for the page that opens a timer page: opens it as the pages
// open each other and keeps every report.
import QtQuick 2.12
import "qrc:/support.js" as Support

Item {
    id: opener
    width: 720
    height: 720
    property var reports: []

    function doCallBackWord(a, b, c) {
        var report = [a, b]
        if (c !== undefined)
            report.push(c)
        reports.push(report)
    }

    function open(file, param) {
        Support.goDoWithParamAndCallbackFun("qrc:/" + file, opener, opener.doCallBackWord, param)
    }
}
