// Stands in for the main window: counts how often it hears that the panel
// has been left.
import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    width: 720
    height: 720

    property int idleCalls: 0

    function panelIdle() {
        idleCalls++
    }
}
