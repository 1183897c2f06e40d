#!/bin/sh
# Installs what is missing, builds kelvara and runs the panel with its demo
# content.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

cmake --build build --target demo
cd build/demo/run && exec ../../main/kelvara
