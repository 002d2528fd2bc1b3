#!/usr/bin/env bash
# The Windows part of the test run: sets up the cross tools and Wine, builds the Windows binaries,
# runs their tests under Wine, compares cardtool.exe's output with the Linux cardtool's, and scores
# the metafile corpus as GDI draws it (with the Linux build's scorer).
#   scripts/test-windows.sh [LINUX_BUILD]   (default: build-test/, made by test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVO_WINDOWS_BUILD:-$root/build-windows}
jobs=${KOVO_JOBS:-$(nproc)}
linux_build=${1:-$root/build-test}
corpus=$root/../shared/corpus
start=$(date +%s)
KOVO_JOBS=$jobs bash "$root/scripts/build-windows.sh" "$build"
# One Wine prefix for the whole run, its server kept up between the test processes. Every Wine
# process of the run (CTest's, the comparisons', the corpus's) sees the tests' font set: the
# build's pinned fontconfig configuration, in a prefix made under it (cmake/wine-run.sh). Wine
# takes its font list once per server: a server left running from before is stopped first, so
# the list is taken afresh, under that configuration.
export KOVO_WINEPREFIX=$build/wine-prefix WINEPREFIX=$build/wine-prefix WINEARCH=win32 WINEDEBUG=-all
export KOVO_WINE_FONTCONFIG=$build/tests/fonts/fonts.conf FONTCONFIG_FILE=$build/tests/fonts/fonts.conf
wineserver -k 2>/dev/null || true
# A small disk of its own for the full-disk save test (a 1 MiB tmpfs, reached as a Z: path), where
# this run may mount one; without it that test says it skipped.
small_disk=$build/small-disk
mkdir -p "$small_disk"
mountpoint -q "$small_disk" || mount -t tmpfs -o size=1m,mode=0777 tmpfs "$small_disk" 2>/dev/null || true
if mountpoint -q "$small_disk"; then
  export KOVO_WIN_SMALL_DISK="Z:${small_disk//\//\\}"
fi
# The server stays up for the whole run and goes with it: one that ends after an idle spell can
# meet a test process connecting as it goes ("a wine server seems to be running, but I cannot
# connect to it").
trap 'wineserver -k 2>/dev/null || true; umount -l "$small_disk" 2>/dev/null || true' EXIT
"$root/cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
wineserver -p 2>/dev/null || true
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE soak
# Mutants of the corpus metafiles through GDI at the card's photo and at 4000x3000 (KOVO_SOAK_MUTANTS).
ctest --test-dir "$build" --output-on-failure -R '^metafile_soak_win$'
if [ -x "$linux_build/tools/cardtool" ]; then
  KOVO_JOBS=$jobs bash "$root/tests/windows/compare_cardtool.sh" "$linux_build/tools/cardtool" \
    "$build/tools/cardtool.exe" "$corpus" "$build/cardtool-compare" || [ $? -eq 77 ]
else
  echo "skipped the comparison with Linux: no Linux cardtool in $linux_build"
fi
if [ -x "$linux_build/tests/windows/gdi_corpus_score" ]; then
  KOVO_JOBS=$jobs bash "$root/tests/windows/gdi_corpus.sh" "$linux_build/tests/windows/gdi_corpus_score" \
    "$build/tools/cardtool.exe" "$corpus" "$build/gdi-corpus" || [ $? -eq 77 ]
else
  echo "skipped the metafile corpus under GDI: no scorer in $linux_build"
fi
python3 "$root/tests/windows/check_wine_fonts.py" "$root/cmake/wine-run.sh" "$KOVO_WINE_FONTCONFIG" "$KOVO_WINEPREFIX"
# The program under Wine on a virtual X display: its windows' texts against the Linux canvas's
# (tests/e2e/wine_windows.py, a Wine server and prefix of its own; about 16 s).
if [ -f "$linux_build/CTestTestfile.cmake" ]; then
  KOVO_WINDOWS_PROGRAM=$build/ui/kovo-card-generator.exe \
    ctest --test-dir "$linux_build" --output-on-failure -R '^e2e\.wine_windows$'
else
  echo "skipped the program's windows under Wine: no Linux build in $linux_build"
fi
echo "Windows tests passed under Wine in $(($(date +%s) - start)) s."
