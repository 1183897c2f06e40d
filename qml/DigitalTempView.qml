// Temperature display of digit images; currtemp is the reading times
// 10^decimal_len.
import QtQuick 2.12

DigitalView {
    property int currtemp: 168
}
