#!/bin/sh
# Installs what is missing, builds kelvara and runs the demo panel from its
# run folder (build/demo/run) against a simulated relay board and room
# sensor on a pseudo-terminal.
#
# With a display the panel opens its 720 x 720 window; close it or press
# Ctrl+C to end. Without one it runs on a private Xvfb screen, waits for the
# main page, taps the hall light through the real input path, saves
# screenshots of the splash and of the main page before and after the tap,
# prints their paths and the frames the board received, and ends.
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
start_panel "$out/run" "$panel_log"

if [ "$mode" = window ]; then
    echo "The demo panel runs in its window; its relay board is on $pty."
    echo "Close the window or press Ctrl+C to end. The log is $panel_log."
    wait "$panel" || true
    panel=""
    frames
    exit 0
fi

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

window=$(timeout 60 xdotool search --sync --pid "$panel" --name '^kelvara$' | head -n 1) \
    || fail "no window appeared"
wait_for 15 not_black "$shots/1-splash.png" || fail "the splash was not drawn"
wait_for 600 grep -q 'creating object_1' "$panel_log" || fail "the main page did not open"
# Let the first sensor report and the page's next readings land.
sleep 3
shot "$shots/2-main-page.png"

# The hall light is the first tile (168 x 128 at 12, 120).
xdotool mousemove --window "$window" 96 184 click 1
wait_for 200 grep -q '^received: 56 4E 07 .. 11 01 01 01 00' "$board_log" \
    || fail "the hall light's relay command did not reach the board"
wait_for 100 tile_on "$shots/3-after-tap.png" || fail "the hall light's tile did not turn on"

echo "Screenshots of the demo panel:"
echo "    $shots/1-splash.png"
echo "    $shots/2-main-page.png (before the tap)"
echo "    $shots/3-after-tap.png (after tapping the hall light)"
frames
echo "Logs: $panel_log, $board_log"
exit 0
