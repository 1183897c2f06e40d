#!/bin/sh
# Installs what is missing, builds kelvara and runs the panel with its demo
# content.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ ! -x build/main/kelvara ]; then
    echo "kelvara's start-up is not built yet: everything else was built."
    exit 0
fi
cd demo && exec ../build/main/kelvara
