#!/bin/sh
# Start-up time and idle cost of the panel program: kelvara with the demo
# bundles and a simulated relay board (its room sensor reporting steady
# readings every 2 s) on a private Xvfb screen, once with Qt Quick's OpenGL
# renderer on Mesa's software rasteriser (llvmpipe) and once with Qt Quick's
# software renderer. For each it prints the time from the start of the
# process to the main page's creation, the CPU time all of the process's
# threads used per second of a 30 s idle spell (percent of one core, from
# the scheduler's own accounting), the busiest threads, and the peak and
# private resident memory.
#
#     ./bench/idle.sh [build folder]      (default: build)
#
# Needs the demo built: cmake --build build --target demo kelvara_boardsim
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
idle=30

if [ "${KELVARA_IDLE_SESSION:-}" != 1 ]; then
    KELVARA_IDLE_SESSION=1 exec tests/support/xvfb-run.sh "$0" "$build"
fi

. scripts/panel-session.sh
work=$(mktemp -d)
trap 'stop_session; rm -rf "$work"' EXIT

# CPU time of every thread of the process, in milliseconds: "tid name ms".
threads() {
    for task in /proc/"$panel"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' <"$task/comm")" \
            "$(awk '{ print int($1 / 1000000) }' "$task/schedstat")"
    done | sort
}

measure() {
    label=$1
    rm -rf "$work/run" && mkdir "$work/run"
    cp "$build"/demo/run/*.rcc "$build"/demo/run/config.xml "$work/run/"
    start_board "$work/board.log" --sensor 0x31:23.5:48

    start=$(date +%s%N)
    start_panel "$work/run" "$work/panel.log"
    until grep -q "creating object_1" "$work/panel.log" 2>/dev/null; do
        kill -0 "$panel" 2>/dev/null || { tail "$work/panel.log" >&2; exit 1; }
        sleep 0.01
    done
    shown=$(date +%s%N)

    sleep 3
    threads >"$work/before"
    sleep "$idle"
    threads >"$work/after"
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$panel/status")
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$panel/status")
    stop_session

    echo "== $label"
    echo "start to main page:  $(((shown - start) / 1000000)) ms (2000 ms of it the splash)"
    join "$work/before" "$work/after" | awk -v s="$idle" '
        { used = $5 - $3; total += used; name[NR] = $2; ms[NR] = used }
        END {
            printf "idle CPU:            %.2f%% of one core over %d s\n", total / 10 / s, s
            n = 0
            for (i = 1; i <= NR; i++) order[++n] = i
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
                if (ms[order[j]] > ms[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
            for (i = 1; i <= 5 && i <= n; i++)
                printf "    %-16s %.2f%%\n", name[order[i]], ms[order[i]] / 10 / s
        }'
    echo "peak RSS:            $((peak / 1024)) MB (private: $((anon / 1024)) MB)"
}

measure "OpenGL renderer on llvmpipe"
QT_QUICK_BACKEND=software measure "Qt Quick software renderer"
