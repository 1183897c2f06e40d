#!/bin/sh
# Installs what is missing, builds kelvara and its tools, and runs every test:
# a plain build, a build under AddressSanitizer and UndefinedBehaviorSanitizer,
# a ThreadSanitizer build of the threaded tests, the fuzzers of the bus frame
# parser, the LAN stream reader, the message codec, the JSON guard against
# Qt's parser, the settings store and the Wi-Fi manager's reading of wpa_cli,
# the desktop tools' Windows builds under wine, and the ARM build for the
# panel's own CPU with its tests under qemu-arm (scripts/test-arm.sh).
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARA_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== ThreadSanitizer build of the threaded tests (label threads)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELVARA_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target kelvara_threads_tests
(cd build-tsan && ctest -L threads --no-tests=error --output-on-failure -j "$jobs")

echo "== fuzzing the bus frame parser, the LAN stream reader, the message codec, the JSON guard, the settings store and wpa_cli's answers, 12 seconds each"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELVARA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
for target in busframe lanframe iotpayload jsonguard settings wifianswer; do
    mkdir -p "build-fuzz/corpus/$target"
    "./build-fuzz/tests/fuzz/fuzz_$target" -max_total_time=12 -print_final_stats=1 \
        "build-fuzz/corpus/$target" "tests/fuzz/seeds/$target"
done

if [ -x scripts/test-windows-tools.sh ]; then
    echo "== desktop tools, Windows builds under wine"
    ./scripts/test-windows-tools.sh
fi

echo "== the panel's CPU: ARM build, tests under qemu-arm"
./scripts/test-arm.sh

echo "== all tests passed"
