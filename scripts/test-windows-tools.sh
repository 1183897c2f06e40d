#!/bin/sh
# Cross-compiles the desktop tools for Windows with MinGW-w64 and runs their
# tests against the .exe files under wine, so that what only Windows does
# (text-mode files, CR LF on the console) shows. The test executables are the
# plain build's (build/, or the folder in KELVARA_TEST_BUILD_DIR), the same
# ones that test the Linux builds.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
testbuild=${KELVARA_TEST_BUILD_DIR:-build}

# Debian's wine64 package puts its loader outside PATH unless the wine
# package is installed as well.
wine=""
for candidate in wine64 wine /usr/lib/wine/wine64 /usr/lib/wine/wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
        wine=$(command -v "$candidate")
        break
    fi
done
wineserver=""
for candidate in "$(dirname "${wine:-/}")/wineserver" wineserver /usr/lib/wine/wineserver; do
    if command -v "$candidate" >/dev/null 2>&1; then
        wineserver=$(command -v "$candidate")
        break
    fi
done
if [ -z "$wine" ] || [ -z "$wineserver" ]; then
    echo "wine not found (package wine64)" >&2
    exit 1
fi

echo "-- cross build with MinGW-w64"
cmake -S tools -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-w64.cmake" >/dev/null
cmake --build build-win -j "$jobs"
# The stand-in for the image packer that packlaunch starts.
x86_64-w64-mingw32-g++ -O2 -static -o build-win/fakerendex.exe tests/tools/fakerendex.cpp

echo "-- test executables ($testbuild)"
tests="tst_bmp32flag tst_bmpdepal tst_bmpalpha tst_packlaunch"
if [ ! -f "$testbuild/CMakeCache.txt" ]; then
    cmake -S . -B "$testbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$testbuild" -j "$jobs" --target $tests

echo "-- wine"
export WINEPREFIX="$root/build-win/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and they would be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One server for the whole run, started here and stopped on the way out.
# It must run before the tests: a test that limits the size of the files its
# child may write would otherwise start a server under that limit.
"$wineserver" -k >/dev/null 2>&1 || true
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1

echo "-- tests of the Windows builds"
export KELVARA_TOOLS_DIR="$root/build-win/bin"
export KELVARA_TOOLS_RUNNER="$wine"
export KELVARA_FAKE_PACKER="$root/build-win/fakerendex.exe"
# wine itself now and then fails to start a program (seen once in many runs:
# exit code 1 where the tool exits with 0); a test that fails is run once more.
# What only Windows does fails both times.
ctest --test-dir "$testbuild" --output-on-failure --no-tests=error -j 2 \
    --repeat until-pass:2 -R '^tst_(bmp32flag|bmpdepal|bmpalpha|packlaunch)$'
