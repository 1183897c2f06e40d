#!/bin/sh
# Soak of the whole panel program under the network attacks a phone, an app
# or a host on its LAN or broker could make: kelvara with the demo bundles
# and a simulated relay board, logged into a local cloud (an HTTPS login
# server and a mosquitto broker) through a stand-in wpa_cli, all inside a
# network namespace this script makes (loopback and a veth "wlan0" that
# leads nowhere), so the fixed ports 8666, 18187 and 8687 are its own and
# no datagram leaves the machine. A mount namespace of its own gives the
# program files to serve: a 5 MB /usr/app/kelvara/images.zip and a UI file
# beside it that only the soak sees (an overlay on /usr; nothing is written
# there).
#
# Attacks, one after another, each by name (docs/performance.md says what
# each is): on the LAN service, 32 clients from 4 addresses (or from one
# host's four IPv6 /64 networks) that keep every place with a get every 9 s,
# downloads read 4 KB every 30 s, downloads or replies never read, while a
# new app tries a get once a second; an app polling every 30 s while
# newcomers come and go; eviction churn; a kept id list asked again and
# again by clients that read or never read; oversized gets, long kept
# request texts, floods of requests to send blocks again, bodies built to
# make the JSON parser work (1 MiB of empty arrays, 85,000 keys), bodies
# with duplicated keys, silent clients, connection churn; a UDP discovery
# flood; on MQTT, floods of 949-byte page requests (flat out and 1,938 a
# second) and of 64 KiB ones beside an app's short requests, and a burst of
# 200 KB ones.
#
# Each attack begins with a fresh start of the program, at rest (its
# screensaver on after a second instead of 30 s), so that each memory
# figure is from a fresh start: for the LAN and discovery attacks a panel
# without cloud settings, up in about 10 s; for the MQTT attacks one logged
# in to the local cloud, up in about 40 s (it looks for the cloud first
# 30 s after its start). After each it prints the RSS of the program before
# (its start), at its peak, at the end and once the attackers have left,
# its log growth, the CPU time it used, how long the attack took, and how
# long a normal LAN get, MQTT get or discovery datagram waits for its
# answer, then the attack's own figures, then each goal beside what was
# measured and whether it was met, and at the end the goals not met (the
# exit status is then 1, and the program's logs are kept). The whole soak
# takes about 17 minutes.
#
#     ./bench/soak.sh [build folder] [--one-process] [attack ...]
#         (default: build, every attack; needs root; --one-process runs
#         them all in one program, logged in, one after another)
#
# Needs the program, the demo and the board simulator built:
#     cmake --build build --target kelvara demo kelvara_boardsim
# The program is killed if it grows past KELVARA_SOAK_RSS_LIMIT_MB (2048);
# KELVARA_SOAK_KEEP=1 keeps its logs.
set -eu
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift

if [ "${KELVARA_SOAK_NAMESPACE:-}" != 1 ]; then
    files=$(mktemp -d)
    trap 'rmdir "$files"' EXIT
    status=0
    KELVARA_SOAK_NAMESPACE=1 KELVARA_SOAK_FILES=$files unshare -n -m "$0" "$build" "$@" || status=$?
    exit $status
fi

mount --make-rprivate /
mount -t tmpfs -o size=16m soakfiles "$KELVARA_SOAK_FILES"
mkdir -p "$KELVARA_SOAK_FILES/app/kelvara"
head -c 5000000 /dev/urandom >"$KELVARA_SOAK_FILES/app/kelvara/images.zip"
i=0
while [ $i -lt 2000 ]; do
    echo "<item itemid=\"0x$i\" name=\"Light $i\" page=\"1\" type=\"switch\"/>"
    i=$((i + 1))
done >"$KELVARA_SOAK_FILES/app/kelvara/ui_utf_8.xml"
mount -t overlay soakusr -o "lowerdir=$KELVARA_SOAK_FILES:/usr" /usr

ip link set lo up
# One host's addresses in four IPv6 /64 networks, and another host's app.
for net in 1 2 3 4; do
    ip -6 addr add "2001:db8:$net::a/64" dev lo nodad
done
ip -6 addr add 2001:db8:9::2/64 dev lo nodad
ip link add wlan0 type veth peer name wlan0p
ip link set wlan0p up
ip link set wlan0 up
ip addr add 192.168.1.20/24 dev wlan0
ip route add default dev wlan0
exec python3 bench/soak.py "$build" "$@"
