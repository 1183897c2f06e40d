// Stands in for the code entry page: records the meeting code it is handed
// and closes with the message the test chooses.
import QtQuick 2.15

Rectangle {
    width: 720
    height: 720
    color: "black"

    property string heldCode: ""
    property int handedOver: 0
    signal inputCallBack(string msg)

    function doInputPassWorkFun(key) {
        heldCode = key
        handedOver++
    }
    function close(msg) {
        inputCallBack(msg)
    }
}
