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
# Attacks, one after another (docs/performance.md says what each is): on
# the LAN service, oversized gets, bodies with duplicated keys, silent
# clients, connection churn, floods of requests to send blocks again, long
# kept request texts, a kept id list asked again and again, a fight for the
# client places, and bodies built to make the JSON parser work (1 MiB of
# empty arrays, 85,000 keys); on MQTT, a burst of 200 KB page requests and
# floods of 64 KiB ones; a UDP discovery flood. After each it prints the
# RSS of the program before, at its peak, at the end and once the attackers
# have left, its log growth, the CPU time it used, how long the attack took,
# and how long a normal LAN get, MQTT get or discovery datagram waits for
# its answer, then the attack's own figures. The whole soak takes about
# 6 minutes.
#
#     ./bench/soak.sh [build folder] [--fresh] [attack ...]
#         (default: build, every attack; needs root; --fresh starts the
#         program anew before each attack, so that each memory figure is from
#         a fresh start)
#
# Needs the program, the demo and the board simulator built:
#     cmake --build build --target kelvara demo kelvara_boardsim
# The program is killed if it grows past KELVARA_SOAK_RSS_LIMIT_MB (2048).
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
ip link add wlan0 type veth peer name wlan0p
ip link set wlan0p up
ip link set wlan0 up
ip addr add 192.168.1.20/24 dev wlan0
ip route add default dev wlan0
exec python3 bench/soak.py "$build" "$@"
