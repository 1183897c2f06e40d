#!/bin/sh
# Soak of the whole panel program under the network attacks a phone, an app
# or a host on its LAN or broker could make: kelvara with the demo bundles
# and a simulated relay board, logged into a local cloud (an HTTPS login
# server and a mosquitto broker) through a stand-in wpa_cli, all inside a
# network namespace this script makes (loopback and a veth "wlan0" that
# leads nowhere), so the fixed ports 8666, 18187 and 8687 are its own and
# no datagram leaves the machine.
#
# Attacks, one after another: oversized LAN gets, bodies with duplicated
# keys (LAN and MQTT), 40 silent LAN clients, connection churn, a burst of
# 200 KB MQTT "GET page" messages at 50 a second for 20 s, and a UDP
# discovery flood. After each it prints the peak and current RSS of the
# program, its log growth, and how long a normal LAN get, MQTT get or
# discovery datagram waits for its answer.
#
#     ./bench/soak.sh [build folder]     (default: build; needs root)
#
# Needs the program, the demo and the board simulator built:
#     cmake --build build --target kelvara demo kelvara_boardsim
set -eu
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)

if [ "${KELVARA_SOAK_NAMESPACE:-}" != 1 ]; then
    KELVARA_SOAK_NAMESPACE=1 exec unshare -n "$0" "$build"
fi

ip link set lo up
ip link add wlan0 type veth peer name wlan0p
ip link set wlan0p up
ip link set wlan0 up
ip addr add 192.168.1.20/24 dev wlan0
ip route add default dev wlan0
exec python3 bench/soak.py "$build"
