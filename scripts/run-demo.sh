#!/bin/sh
# Installs what is missing, builds kelvara and runs the demo panel from its
# run folder (build/demo/run) against a simulated relay board and room
# sensor on a pseudo-terminal.
#
# With a display the panel opens its 720 x 720 window; close it or press
# Ctrl+C to end. Without one it runs on a private Xvfb screen, on a fresh
# copy of the run folder, and goes through every page as a finger would,
# by taps through the X server: the main page (a tap on the hall light),
# the clock and the calendar, the code page and every page the
# administrator menu reaches (joining a network and forgetting it again
# where the tour gets a private network namespace). It saves a screenshot
# of each, prints their paths and the frames the board received, and ends.
set -eu
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--session" ]; then
    ./scripts/install-deps.sh
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(nproc)" --target demo kelvara_boardsim
    if [ -n "${DISPLAY:-}" ]; then
        exec "$0" --session window
    fi
    # In a private network namespace (where one can be made) the Wi-Fi
    # stand-in lets the panel join a network: the LAN services that a link
    # brings up then listen there and nowhere else.
    if unshare -rn true 2>/dev/null; then
        exec tests/support/xvfb-run.sh unshare -rn "$0" --session screenshots joins
    fi
    exec tests/support/xvfb-run.sh "$0" --session screenshots
fi
mode=$2
joins=${3:-}
build=build
. scripts/panel-session.sh

out=build/demo
shots=$out/screenshots
board_log=$out/board.log
panel_log=$out/kelvara.log
mkdir -p "$shots"
rm -f "$shots"/*.png

fail() {
    echo "run-demo: $*" >&2
    echo "--- last lines of $panel_log" >&2
    tail -n 20 "$panel_log" >&2 || true
    stop_session
    exit 1
}
trap stop_session EXIT
trap 'stop_session; exit 130' INT TERM

frames() {
    echo "Frames the relay board received (panel to board):"
    sed -n 's/^received: /    /p' "$board_log"
}

# The room sensor of the demo's air conditioner reports from address 0x31.
start_board "$board_log" --sensor 0x31:23.5:48 --drift || fail "the board simulator did not start"

if [ "$mode" = window ]; then
    start_panel "$out/run" "$panel_log"
    echo "The demo panel runs in its window; its relay board is on $pty."
    echo "The administrator code is 1234; the meetings that its meeting tile books take 2580."
    echo "Close the window or press Ctrl+C to end. The log is $panel_log."
    wait "$panel" || true
    panel=""
    frames
    exit 0
fi

# The tour runs on a copy of the run folder with the demo's own settings,
# so it starts the same every time and leaves the demo's settings alone.
tour=$out/tour
rm -rf "$tour"
mkdir -p "$tour"
cp "$out/run/setting.rcc" "$out/run/images.rcc" "$out/run/content.rcc" "$tour/"
cp demo/config.xml "$tour/config.xml"

# The Wi-Fi page scans through wpa_cli: a stand-in answers with a few
# networks in range and a link that is down, so nothing of this machine's
# network is touched. In the tour's own network namespace it also joins the
# network that the panel selects (and leaves it when the panel removes it);
# otherwise the link stays down and the panel starts no network service. It
# notes each command's name (never its arguments, which hold the key) in
# "commands".
fake_wifi=$(mktemp -d)
cat >"$fake_wifi/wpa_cli" <<'EOF'
#!/bin/sh
PATH=/usr/bin:/bin
here=$(dirname "$0")
shift
echo "$1" >>"$here/commands"
case "$1" in
status)
    if [ -f "$here/joined" ]; then
        printf 'bssid=02:00:00:00:00:11\nssid=%s\nid=0\nwpa_state=COMPLETED\n' "$(cat "$here/joined")"
        printf 'ip_address=192.168.1.20\naddress=02:00:00:00:00:aa\n'
    else
        printf 'wpa_state=DISCONNECTED\naddress=02:00:00:00:00:aa\n'
    fi ;;
scan_results)
    printf 'bssid / frequency / signal level / flags / ssid\n'
    printf '02:00:00:00:00:11\t2437\t-42\t[WPA2-PSK-CCMP][ESS]\tHome\n'
    printf '02:00:00:00:00:12\t2412\t-61\t[WPA2-PSK-CCMP][ESS]\tOffice\n'
    printf '02:00:00:00:00:13\t5180\t-78\t[WPA2-PSK-CCMP][ESS]\tGarden\n'
    printf '02:00:00:00:00:14\t2462\t-93\t[ESS]\tStreet\n' ;;
list_networks)
    printf 'network id / ssid / bssid / flags\n'
    if [ -f "$here/joined" ]; then
        printf '0\t%s\tany\t[CURRENT]\n' "$(cat "$here/joined")"
    fi ;;
add_network) printf '0\n' ;;
set_network)
    if [ "${3:-}" = ssid ]; then
        printf '%s' "${4:-}" | tr -d '"' >"$here/ssid"
    fi
    printf 'OK\n' ;;
select_network)
    if [ -f "$here/can_join" ] && [ -f "$here/ssid" ]; then
        mv "$here/ssid" "$here/joined"
    fi
    printf 'OK\n' ;;
remove_network)
    rm -f "$here/joined"
    printf 'OK\n' ;;
*) printf 'OK\n' ;;
esac
EOF
chmod +x "$fake_wifi/wpa_cli"
touch "$fake_wifi/commands"
if [ "$joins" = joins ]; then
    touch "$fake_wifi/can_join"
fi
# The screensaver stays away while the tour looks at a page.
export KELVARA_SCREENSAVE_MS=600000
start_panel "$tour" "$panel_log" "$fake_wifi"

shot() {
    import -window root "$1"
}
# The colour of one pixel of a screenshot, as "srgb(r,g,b)".
pixel() {
    convert "$1" -format "%[pixel:p{$2,$3}]" info:
}
not_black() {
    shot "$1" && [ "$(convert "$1" -format '%[fx:mean>0.02]' info:)" = 1 ]
}
tile_on() {
    shot "$1" && [ "$(pixel "$1" 20 130)" = "srgb(51,255,204)" ]
}
# The Wi-Fi page lists networks: the first row's signal bars are lit.
wifi_rows() {
    shot "$1" && [ "$(pixel "$1" 647 390)" = "srgb(51,255,204)" ]
}
# The Wi-Fi page shows the connected network's row: its Forget button.
wifi_connected() {
    shot "$1" && [ "$(pixel "$1" 598 308)" = "srgb(42,48,56)" ]
}
# True when the screen differs from the screenshot in more than a few
# pixels (the analog clock's hands move every second).
changed_from() {
    shot "$shots/.now.png" || return 1
    differing=$(compare -metric AE "$1" "$shots/.now.png" null: 2>&1 | awk '{ printf "%d", $1 }')
    [ "${differing:-0}" -gt 2000 ]
}

window=$(timeout 60 xdotool search --sync --pid "$panel" --name '^kelvara$' | head -n 1) \
    || fail "no window appeared"
wait_for 15 not_black "$shots/1-splash.png" || fail "the splash was not drawn"
wait_for 600 grep -q 'creating object_1' "$panel_log" || fail "the main page did not open"
# Let the first sensor report and the page's next readings land.
sleep 3
shot "$shots/2-main-page.png"

# A tap, and the pointer off to the top edge, where no page has a button: a
# finger leaves nothing hovering.
tap() {
    xdotool mousemove --window "$window" "$1" "$2" click 1 sleep 0.1 \
        mousemove --window "$window" 360 2
}
last="$shots/2-main-page.png"
# page NAME X Y: taps there, waits for the screen to change and settle, and
# saves the screenshot NAME.png.
page() {
    tap "$2" "$3"
    wait_for 200 changed_from "$last" || fail "nothing changed after the tap for $1"
    sleep 1.5
    shot "$shots/$1.png"
    last="$shots/$1.png"
    echo "    $shots/$1.png"
}
# swipe NAME X1 Y1 X2 Y2 WHAT: a finger drawn from one point to the other
# in four steps and held still before it lifts; waits for the screen to
# change (or fails, naming WHAT) and settle, and saves NAME.png.
swipe() {
    step_x=$((($4 - $2) / 4))
    step_y=$((($5 - $3) / 4))
    xdotool mousemove --window "$window" "$2" "$3" mousedown 1 sleep 0.05 \
        mousemove --window "$window" $(($2 + step_x)) $(($3 + step_y)) sleep 0.05 \
        mousemove --window "$window" $(($2 + 2 * step_x)) $(($3 + 2 * step_y)) sleep 0.05 \
        mousemove --window "$window" "$4" "$5" sleep 0.3 mouseup 1
    wait_for 200 changed_from "$last" || fail "$6"
    sleep 1.5
    shot "$shots/$1.png"
    last="$shots/$1.png"
    echo "    $shots/$1.png"
}
# back X Y: a tap that leads back to a page already saved.
back() {
    tap "$1" "$2"
    sleep 1.5
    shot "$shots/.back.png"
    last="$shots/.back.png"
}
# Keys of the code keypads (658 x 256 at the bottom centre, six keys a row
# 10 apart, two rows of 118): key N of the first row, of the second row.
key_x() {
    echo $((31 + $1 * 111 + 50))
}

# The hall light is the first tile (168 x 128 at 12, 120).
tap 96 184
wait_for 200 grep -q '^received: 56 4E 07 .. 11 01 01 01 00' "$board_log" \
    || fail "the hall light's relay command did not reach the board"
wait_for 100 tile_on "$shots/3-after-tap.png" || fail "the hall light's tile did not turn on"
last="$shots/3-after-tap.png"

echo "Screenshots of the demo panel:"
echo "    $shots/1-splash.png"
echo "    $shots/2-main-page.png (before the tap)"
echo "    $shots/3-after-tap.png (after tapping the hall light)"

# The clock, a swipe to the calendar, and back to the main page.
page 4-clock 458 59
swipe 5-calendar 620 400 160 400 "the swipe did not show the calendar"
back 39 188

# A meeting an hour ahead, for the meeting list.
tap 624 592
wait_for 100 grep -q 'm_theme = Demo meeting' "$panel_log" || fail "the meeting was not booked"

# The code page, and the administrator code 1234 on its keypad.
page 6-code-page 650 59
for k in 0 1 2; do tap "$(key_x $k)" 523; done
page 7-admin-menu "$(key_x 3)" 523

page 8-two-choice-page 204 231                  # custom lock
back 85 85
page 9-code-setting 514 231                     # administrator code
page 10-code-setting-keypad 440 251             # the first field shows the keypad
tap "$(key_x 0)" 515
tap "$(key_x 1)" 515
page 11-code-setting-typed "$(key_x 5)" 633     # "ok" puts the keypad away
back 180 587                                    # cancel
page 12-basic-settings 514 491
page 13-date-and-time 395 419
back 85 85
page 14-qr-code 395 569
back 85 85
back 85 85
page 15-update 514 621
back 85 85
page 16-network 204 621
page 17-wifi 395 269
tap 587 210                                     # the Wi-Fi switch on: the list follows
wait_for 300 wifi_rows "$shots/18-wifi-list.png" || fail "the Wi-Fi page listed no networks"
last="$shots/18-wifi-list.png"
echo "    $last"
page 19-wifi-password 360 377                   # the strongest network
# Join (greyed) does nothing while no key is typed.
tap 637 86
sleep 1.5
if changed_from "$last"; then
    fail "Join without a key changed the page"
fi
page 20-wifi-keyboard 440 330                   # the key field shows the keyboard
# The keyboard (720 x 371 at y 349): the first key of its bottom row goes
# between letters and numbers, the first key of the row above to the signs.
page 21-wifi-numbers 100 664
page 22-wifi-signs 58 576
page 23-wifi-letters 100 664                    # the same key leads back to the letters
tap 429 487                                     # "h": Join turns on
page 24-wifi-key-typed 532 400                  # "i"
if [ "$joins" = joins ]; then
    tap 637 86                                  # Join
    wait_for 300 grep -q '^select_network$' "$fake_wifi/commands" \
        || fail "Join did not select the network"
    wait_for 300 wifi_connected "$shots/25-wifi-connected.png" \
        || fail "the Wi-Fi page did not show the connected network"
    last="$shots/25-wifi-connected.png"
    echo "    $last"
    # The mark in front of the network's name is no button.
    tap 56 308
    sleep 1.5
    if changed_from "$last" || grep -q '^remove_network$' "$fake_wifi/commands"; then
        fail "the connected network's mark acted"
    fi
    page 26-wifi-forgotten 632 308              # Forget
    grep -q '^remove_network$' "$fake_wifi/commands" || fail "Forget did not remove the network"
else
    echo "    (no private network namespace here: the tour joins no network)"
    back 85 85
fi
back 587 210                                    # Wi-Fi off again
back 85 85
back 85 85
page 27-timer-list-empty 204 361
page 28-timer-list 636 86                       # add a timer
page 29-device-choice 300 302
page 30-device-chosen 98 268                    # tick the hall
page 31-device-states 540 268                   # the hall's states
tap 540 472                                     # on
# Further down the list: the curtain and the air conditioner.
swipe 32-device-choice-end 300 650 300 250 "the device list did not move"
page 33-time-and-days 638 86                    # confirm the devices
page 34-timer-list-on 516 617                   # confirm the time and days
page 35-timer-switched-on 592 302
back 85 85
page 36-meetings 635 85
back 85 85

# The pairing code on the screen scans as a phone would read it.
code=$(zbarimg --raw -q "$shots/14-qr-code.png" 2>/dev/null || true)
[ -n "$code" ] || fail "the QR code on the screen does not scan"
echo "The QR code on the screen reads: $code"
rm -f "$shots/.now.png" "$shots/.back.png"
rm -rf "$fake_wifi"
frames
echo "Logs: $panel_log, $board_log"
exit 0
