#!/bin/sh
# Builds the panel's program for its own CPU (32-bit ARM, hard float,
# Debian armhf) into build-arm/, the program at build-arm/main/kelvara,
# with the demo's bundles and config.xml in build-arm/demo/run. Installs
# what is missing first (the cross compiler, qemu-arm and the armhf
# libraries, see scripts/install-deps.sh).
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh arm

cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-linux-gnueabihf.cmake >/dev/null
cmake --build build-arm -j "$(nproc)" --target kelvara demo
echo "built build-arm/main/kelvara"
