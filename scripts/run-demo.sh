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
# administrator menu reaches. It saves a screenshot of each, prints their
# paths and the frames the board received, and ends.
set -eu
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--session" ]; then
    ./scripts/install-deps.sh
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(nproc)" --target demo kelvara_boardsim
    if [ -n "${DISPLAY:-}" ]; then
        exec "$0" --session window
    fi
    exec tests/support/xvfb-run.sh "$0" --session screenshots
fi
mode=$2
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
# network is touched and the panel starts no network service.
fake_wifi=$(mktemp -d)
cat >"$fake_wifi/wpa_cli" <<'EOF'
#!/bin/sh
for last; do :; done
case "$last" in
status) printf 'wpa_state=DISCONNECTED\naddress=02:00:00:00:00:aa\n' ;;
scan_results)
    printf 'bssid / frequency / signal level / flags / ssid\n'
    printf '02:00:00:00:00:11\t2437\t-42\t[WPA2-PSK-CCMP][ESS]\tHome\n'
    printf '02:00:00:00:00:12\t2412\t-61\t[WPA2-PSK-CCMP][ESS]\tOffice\n'
    printf '02:00:00:00:00:13\t5180\t-78\t[WPA2-PSK-CCMP][ESS]\tGarden\n'
    printf '02:00:00:00:00:14\t2462\t-93\t[ESS]\tStreet\n' ;;
list_networks) printf 'network id / ssid / bssid / flags\n' ;;
*) printf 'OK\n' ;;
esac
EOF
chmod +x "$fake_wifi/wpa_cli"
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
xdotool mousemove --window "$window" 620 400 mousedown 1 sleep 0.05 \
    mousemove --window "$window" 520 400 sleep 0.05 mousemove --window "$window" 360 400 sleep 0.05 \
    mousemove --window "$window" 160 400 sleep 0.05 mouseup 1
wait_for 200 changed_from "$last" || fail "the swipe did not show the calendar"
sleep 1.5
shot "$shots/5-calendar.png"
last="$shots/5-calendar.png"
echo "    $shots/5-calendar.png"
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
page 20-wifi-keyboard 440 330                   # the key field shows the keyboard
back 85 85
back 587 210                                    # Wi-Fi off again
back 85 85
back 85 85
page 21-timer-list-empty 204 361
page 22-timer-list 636 86                       # add a timer
page 23-device-choice 300 302
page 24-device-chosen 98 268                    # tick the hall
page 25-time-and-days 638 86                    # confirm the devices
page 26-timer-list-on 516 617                   # confirm the time and days
page 27-timer-switched-on 592 302
back 85 85
page 28-meetings 635 85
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
