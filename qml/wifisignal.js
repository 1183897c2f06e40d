// The bars image of a Wi-Fi signal level in dBm, shared by the connected
// network's row and the rows of the network list.
.pragma library

function imageFor(signal) {
    if (signal > -50)
        return "private_wifi3.png"
    if (signal > -70)
        return "private_wifi2.png"
    if (signal > -90)
        return "private_wifi1.png"
    return "private_wifix.png"
}
