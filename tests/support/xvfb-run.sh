#!/bin/sh
# Runs a command on a private Xvfb screen of 720 x 720 (24-bit, no TCP) and
# ends the server afterwards. The server picks a free display itself and
# reports it (-displayfd), so tests running side by side never race for one.
# Rendering goes through Mesa's software rasteriser (llvmpipe), or through
# Qt Quick's own software renderer when KELVARA_XVFB_QUICK_BACKEND is
# "software" (the ARM stage: llvmpipe's code under the emulator takes
# minutes for a frame).
#
#     xvfb-run.sh command [argument...]
set -u

dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-xvfb.XXXXXX")
Xvfb -displayfd 5 -screen 0 720x720x24 -nolisten tcp 5>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT INT TERM

waited=0
until grep -q '[0-9]' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 600 ]; then
        echo "xvfb-run.sh: Xvfb did not start" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    waited=$((waited + 1))
    sleep 0.05
done

DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
export QT_QPA_PLATFORM=xcb
if [ "${KELVARA_XVFB_QUICK_BACKEND:-}" = software ]; then
    export QT_QUICK_BACKEND=software
else
    unset QT_QUICK_BACKEND
fi
"$@"
status=$?
exit "$status"
