#!/bin/sh
# The ARM stage of the test command: cross-builds kelvara and its tests for
# the panel's CPU (32-bit ARM, Debian armhf) into build-arm/ and runs them
# under qemu-arm (CTest puts the emulator in front of every test program).
# Installs what is missing first (scripts/install-deps.sh arm).
#
# Everything runs several times slower under the emulator: the tests' own
# waits and CTest's limits are multiplied by KELVARA_TEST_WAIT_FACTOR.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh arm

jobs=$(nproc)
factor=${KELVARA_TEST_WAIT_FACTOR:-4}

cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-linux-gnueabihf.cmake \
    -DKELVARA_TESTS=ON -DKELVARA_TEST_WAIT_FACTOR="$factor" >/dev/null
cmake --build build-arm -j "$jobs"
(cd build-arm && ctest --output-on-failure -j "$jobs")
