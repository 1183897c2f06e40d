// A bundle without a device list for timers: only a main page.
import QtQuick 2.12

Item {
}
