#!/bin/sh
# Start-up time and idle cost of the panel program beside its floor.
#
# kelvara runs with the demo bundles and a simulated relay board (its room
# sensor reporting steady readings every 2 s) on a private Xvfb screen, once
# with Qt Quick's OpenGL renderer on Mesa's software rasteriser (llvmpipe)
# and once with Qt Quick's software renderer, each run with its own log.
# Left alone, it goes through the three idle states of a panel: the main
# page, the screensaver's clock (backlight on) after a spell without input,
# and the dark screen (backlight off) a spell later (the spell is the window
# and 10 s: 30 s, the panel's own, by default). The floor is
# bench_idlefloor, a bare Qt Quick page with a splash, 12 tiles and a clock
# read every second, run with the same renderer.
#
# Every start is a first start: the QML disk cache is a fresh folder. For
# each renderer it prints the time from the start of the process to its
# window on the screen (the splash), beside the floor's, and to the main
# page's creation, then for each state the CPU time that all of the
# process's threads used per second of an idle window (percent of one core,
# from the scheduler's own accounting) beside the floor's and their ratio,
# the busiest threads of each state, and the peak and private resident
# memory.
#
#     ./bench/idle.sh [build folder] [window seconds]   (default: build 20)
#
# Needs the demo and the floor built:
#     cmake --build build --target demo kelvara_boardsim bench_idlefloor
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
idle=${2:-20}
# Each state lasts one spell; a window starts 2 s into its state.
spell=$(((idle + 10) * 1000))

if [ "${KELVARA_IDLE_SESSION:-}" != 1 ]; then
    KELVARA_IDLE_SESSION=1 exec tests/support/xvfb-run.sh "$0" "$build" "$idle"
fi

. scripts/panel-session.sh
work=$(mktemp -d)
export KELVARA_BACKLIGHT="$work/power" KELVARA_SCREENSAVE_MS=$spell
floor=""
trap 'stop_session; [ -z "$floor" ] || kill "$floor" 2>/dev/null; rm -rf "$work"' EXIT

# CPU time of every thread of a process, in milliseconds: "tid name ms".
threads() {
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' <"$task/comm")" \
            "$(awk '{ print int($1 / 1000000) }' "$task/schedstat")"
    done | sort
}

# Waits until the process's window is on the screen; prints the time since
# START in ms.
wait_window() {
    until xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1; do
        kill -0 "$1" 2>/dev/null || exit 1
        sleep 0.005
    done
    echo $((($(date +%s%N) - $2) / 1000000))
}

# Waits until the log holds the line, while the process lives.
wait_line() {
    until grep -q "$2" "$3" 2>/dev/null; do
        kill -0 "$1" 2>/dev/null || { tail "$3" >&2; exit 1; }
        sleep 0.01
    done
}

# Measures an idle window of the process into $work/NAME: the total
# percentage of one core, then the three busiest threads.
window() {
    sleep 2
    threads "$1" >"$work/before"
    sleep "$idle"
    threads "$1" >"$work/after"
    join "$work/before" "$work/after" | awk -v s="$idle" '
        { used = $5 - $3; total += used; name[NR] = $2; ms[NR] = used }
        END {
            printf "%.3f\n", total / 10 / s
            for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
                if (ms[j] > ms[i]) {
                    t = ms[i]; ms[i] = ms[j]; ms[j] = t
                    t = name[i]; name[i] = name[j]; name[j] = t
                }
            for (i = 1; i <= 3 && i <= NR; i++)
                printf "%s %.2f%%  ", name[i], ms[i] / 10 / s
            printf "\n"
        }' >"$work/$2"
}

# measure LABEL TAG [QT_QUICK_BACKEND]
measure() {
    label=$1
    tag=$2
    if [ -n "${3:-}" ]; then export QT_QUICK_BACKEND="$3"; else unset QT_QUICK_BACKEND; fi
    log="$work/panel-$tag.log"
    rm -rf "$work/run" && mkdir "$work/run"
    cp "$build"/demo/run/*.rcc "$build"/demo/run/config.xml "$work/run/"
    echo 1 >"$work/power"
    start_board "$work/board-$tag.log" --sensor 0x31:23.5:48

    export XDG_CACHE_HOME="$work/cache-$tag"
    start=$(date +%s%N)
    start_panel "$work/run" "$log"
    splash=$(wait_window "$panel" "$start")
    wait_line "$panel" "creating object_1" "$log"
    shown=$(date +%s%N)
    window "$panel" main
    grep -q "screensaveTimeout screensave" "$log" && echo "(the clock came before the main page's window ended)"
    wait_line "$panel" "screensaveTimeout screensave" "$log"
    window "$panel" clock
    wait_line "$panel" "screensaveTimeout close bl" "$log"
    window "$panel" dark
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$panel/status")
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$panel/status")
    stop_session

    export XDG_CACHE_HOME="$work/cache-floor-$tag"
    floor_start=$(date +%s%N)
    "$build"/bench/bench_idlefloor >"$work/floor-$tag.log" 2>&1 &
    floor=$!
    floor_splash=$(wait_window "$floor" "$floor_start")
    wait_line "$floor" "floor page shown" "$work/floor-$tag.log"
    window "$floor" floor
    kill "$floor" && wait "$floor" 2>/dev/null || true
    floor=""

    echo "== $label"
    echo "start to the splash: $splash ms (floor: $floor_splash ms)"
    echo "start to main page:  $(((shown - start) / 1000000)) ms (2000 ms of it the splash)"
    printf "%-24s %9s %9s %7s   %s\n" "idle, % of one core" kelvara floor ratio "busiest threads of kelvara"
    f=$(head -n 1 "$work/floor")
    for state in "main page:main" "clock, backlight on:clock" "backlight off:dark"; do
        k=$(head -n 1 "$work/${state#*:}")
        awk -v n="${state%:*}" -v k="$k" -v f="$f" -v t="$(tail -n 1 "$work/${state#*:}")" 'BEGIN {
            r = f > 0 ? sprintf("%.0fx", k / f) : "-"
            printf "%-24s %8.2f%% %8.3f%% %7s   %s\n", n, k, f, r, t }'
    done
    echo "peak RSS:            $((peak / 1024)) MB (private: $((anon / 1024)) MB)"
}

measure "OpenGL renderer on llvmpipe" gl
measure "Qt Quick software renderer" software software
