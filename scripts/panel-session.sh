# Shell functions shared by ./scripts/run-demo.sh and ./bench/idle.sh: a
# simulated relay board on a pseudo-terminal and kelvara on it. Sourced, not
# run; the caller sets "build" to its build folder.
#
#   start_board LOG [kelvara_boardsim options]   sets board and pty
#   start_panel FOLDER LOG [PROGRAMS]            sets panel (kelvara in FOLDER)
#   stop_session                                 ends both
#   wait_for TENTHS command...                   retries until it succeeds

board=""
panel=""
pty=""

wait_for() {
    tries=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

start_board() {
    log=$1
    shift
    "$build"/tests/support/kelvara_boardsim "$@" >"$log" 2>&1 &
    board=$!
    wait_for 100 grep -q '^pty: ' "$log" || return 1
    pty=$(sed -n 's/^pty: //p' "$log" | head -n 1)
}

# The panel finds none of the platform programs it may start (wpa_cli,
# dhcpcd, date, hwclock, sync, the updater): a demo never touches this
# machine's network, clock or software. PROGRAMS, a folder of stand-ins,
# is all it finds instead.
start_panel() {
    program=$(cd "$build" && pwd)/main/kelvara
    no_programs=$(mktemp -d)
    programs=${3:-$no_programs}
    (cd "$1" && PATH="$programs" KELVARA_SERIAL_PORT="$pty" exec "$program") >"$2" 2>&1 &
    panel=$!
}

stop_session() {
    for pid in $panel $board; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    panel=""
    board=""
    if [ -n "${no_programs:-}" ]; then
        rmdir "$no_programs" 2>/dev/null || true
    fi
}
