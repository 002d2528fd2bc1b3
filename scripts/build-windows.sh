#!/usr/bin/env bash
# Builds the Windows (i686) binaries from Linux: the card library, cardtool.exe and the Qt-free
# tests, into their own folder.
#   scripts/build-windows.sh [BUILD_DIR]    (default: build-windows/ in the project)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
jobs=${KOVO_JOBS:-$(nproc)}
bash "$root/scripts/setup-windows.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVO_WERROR=ON -DKOVO_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$jobs"
