// A page as the page mechanism opens it: commonParam, parentPage, callBack.
import QtQuick 2.12

Item {
    width: 720
    height: 720
    property var commonParam: ""
    property var parentPage: null
    signal callBack(string msg)
}
