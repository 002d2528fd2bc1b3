#!/usr/bin/env bash
# The Windows part of the test run: sets up the cross tools and Wine, builds the Windows binaries,
# runs their tests under Wine, and compares cardtool.exe's output with the Linux cardtool's.
#   scripts/test-windows.sh [LINUX_CARDTOOL]   (default: build-test/tools/cardtool, made by test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVO_WINDOWS_BUILD:-$root/build-windows}
jobs=${KOVO_JOBS:-$(nproc)}
linux_cardtool=${1:-$root/build-test/tools/cardtool}
start=$(date +%s)
KOVO_JOBS=$jobs bash "$root/scripts/build-windows.sh" "$build"
# One Wine prefix for the whole run, its server kept up between the test processes.
export KOVO_WINEPREFIX=$build/wine-prefix WINEPREFIX=$build/wine-prefix WINEARCH=win32 WINEDEBUG=-all
"$root/cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
wineserver -p 30 2>/dev/null || true
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE soak
if [ -x "$linux_cardtool" ]; then
  KOVO_JOBS=$jobs bash "$root/tests/windows/compare_cardtool.sh" "$linux_cardtool" "$build/tools/cardtool.exe" \
    "$root/../shared/corpus" "$build/cardtool-compare" || [ $? -eq 77 ]
else
  echo "skipped the comparison with Linux: no Linux cardtool at $linux_cardtool"
fi
echo "Windows tests passed under Wine in $(($(date +%s) - start)) s."
