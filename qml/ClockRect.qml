// The analog clock of the screensaver: the dial, three hands drawn on a
// canvas once a second in local time, and the centre dot above them.
// Angles run clockwise from twelve o'clock. While it does not tick it draws
// nothing; it draws the present the moment it ticks again.
import QtQuick 2.12

Item {
    id: clock
    width: 562
    height: 562

    property bool ticking: true
    onTickingChanged: {
        if (ticking)
            hands.requestPaint()
    }

    // The local time as {hour, minute, second}. The digital clock of the
    // page formats the same way, so both show one local time whatever the
    // time zone's offset.
    function localTime() {
        var parts = Qt.formatTime(new Date(), "hh:mm:ss").split(":")
        return {hour: Number(parts[0]), minute: Number(parts[1]), second: Number(parts[2])}
    }

    Image {
        anchors.fill: parent
        source: "private_dial_plate.png"
    }

    Canvas {
        id: hands
        objectName: "hands"
        anchors.fill: parent

        // One hand, turned by degrees: from behind the centre to its tip
        // ahead of it (and side pixels across), with flat ends.
        function drawHand(ctx, lineWidth, colour, behind, ahead, side, degrees) {
            ctx.save()
            ctx.rotate(degrees * Math.PI / 180)
            ctx.lineWidth = lineWidth
            ctx.strokeStyle = colour
            ctx.lineCap = "butt"
            ctx.beginPath()
            ctx.moveTo(0, behind)
            ctx.lineTo(side, -ahead)
            ctx.stroke()
            ctx.restore()
        }

        onPaint: {
            var t = clock.localTime()
            var ctx = getContext("2d")
            ctx.save()
            ctx.translate(width / 2, height / 2)
            ctx.clearRect(-230, -230, 460, 460)
            ctx.beginPath()
            ctx.fillStyle = "black"
            ctx.arc(0, 0, 3, 0, 2 * Math.PI)
            ctx.fill()

            var secondAngle = t.second * 6
            drawHand(ctx, 3, "#ccffcc", 35, 230, 0, secondAngle)
            drawHand(ctx, 10, "#33FFCC", 10, 185, 0, (t.hour % 12) * 30 + t.minute * 0.5)
            drawHand(ctx, 7, "#33FFCC", 10, 210, 10, t.minute * 6 + t.second * 0.1)
            drawHand(ctx, 3, "#ccffcc", 35, 230, 0, secondAngle)
            ctx.restore()
        }
    }

    Image {
        anchors.centerIn: parent
        source: "private_dot.png"
    }

    Timer {
        interval: 1000
        running: clock.ticking
        repeat: true
        onTriggered: hands.requestPaint()
    }
}
