// A page that does not compile: the page mechanism must open nothing.
import QtQuick 2.12

Item {
    width: 720
    height: 720
    thisPropertyDoesNotExist: 1
}
