// Stands in for a page that the administrator menu opens: reports to its
// opener as the settings pages do.
import QtQuick 2.12

Item {
    objectName: "ReportingChild"
    property var commonParam: ""
    property var parentPage: null

    signal callBack(string msg, string source, string pageName)

    function report(msg, source) {
        callBack(msg, source, commonParam)
    }
}
