#!/bin/sh
# Installs what kelvara needs to build, run and test on Debian 12.
# Quiet and quick when everything is already there.
#
#     install-deps.sh        the host build, its tests and the demo
#     install-deps.sh arm    also the panel's own CPU (32-bit ARM, armhf):
#                            the cross compiler, qemu-arm, and the armhf
#                            libraries and QML modules the program and its
#                            tests load
set -eu

PACKAGES="
cmake ninja-build g++ pkg-config clang libclang-rt-14-dev llvm-14
qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtdeclarative5-dev-tools
qtmultimedia5-dev
libqt5serialport5-dev libqt5svg5-dev qtquickcontrols2-5-dev
qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
qml-module-qtquick-controls2 qml-module-qtquick-layouts
qml-module-qtgraphicaleffects qml-module-qttest qml-module-qtmultimedia
libqt5multimedia5-plugins
libmosquitto-dev mosquitto
protobuf-compiler libprotobuf-dev libqrencode-dev
fonts-font-awesome
libbenchmark-dev
openssl xvfb xauth xdotool imagemagick x11-utils
mosquitto-clients zbar-tools qrencode faketime fonts-wqy-zenhei
iproute2 util-linux procps
python3 python3-ephem
g++-mingw-w64-x86-64 wine64
"

# Debian's multi-arch packages of everything kelvara links and imports at
# run time, for the cross build and its tests under qemu-arm. The host's
# moc, rcc, qmlcachegen and protoc (above) run at build time.
ARM_PACKAGES="
crossbuild-essential-armhf qemu-user
qtbase5-dev:armhf qtdeclarative5-dev:armhf qtmultimedia5-dev:armhf
libqt5serialport5-dev:armhf libqt5svg5-dev:armhf qtquickcontrols2-5-dev:armhf
qml-module-qtquick2:armhf qml-module-qtquick-window2:armhf
qml-module-qtquick-controls:armhf qml-module-qtquick-controls2:armhf
qml-module-qtquick-layouts:armhf qml-module-qtgraphicaleffects:armhf
qml-module-qttest:armhf qml-module-qtmultimedia:armhf
libqt5multimedia5-plugins:armhf
libmosquitto-dev:armhf libprotobuf-dev:armhf libqrencode-dev:armhf
libfaketime:armhf
"

if [ "${1:-}" = arm ]; then
    if ! dpkg --print-foreign-architectures | grep -qx armhf; then
        echo "adding the armhf architecture"
        dpkg --add-architecture armhf
    fi
    PACKAGES="$PACKAGES $ARM_PACKAGES"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
