#!/usr/bin/env bash
# The metafile corpus drawn by Windows' GDI: cardtool.exe renders every WMF and EMF under Wine at
# its reference's size, and the Linux scorer rates the renderings against the two peers.
#   gdi_corpus.sh GDI_CORPUS_SCORE WINDOWS_CARDTOOL CORPUS_DIR WORK_DIR
set -euo pipefail
scorer=$1 windows=$2 corpus=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
export wine_run=$here/../../cmake/wine-run.sh windows work
jobs=${KOVO_JOBS:-4}
# Every Wine process sees the tests' font set (cmake/wine-run.sh): the Windows build's pinned
# configuration, unless the caller gave one.
export KOVO_WINE_FONTCONFIG=${KOVO_WINE_FONTCONFIG:-$(cd "$(dirname "$windows")/.." && pwd)/tests/fonts/fonts.conf}
if [ ! -d "$corpus/wmf" ] || [ ! -d "$corpus/emf" ]; then
  echo "skipped: no metafile corpus at $corpus"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/wmf" "$work/emf"
"$scorer" plan "$corpus" >"$work/plan.txt"
export corpus
# Wine's server stays up between the runs instead of starting for each.
export WINEPREFIX=${KOVO_WINEPREFIX:-$work/wine-prefix} WINEARCH=win32 WINEDEBUG=-all
export KOVO_WINEPREFIX=$WINEPREFIX
"$wine_run" cmd /c exit >/dev/null 2>&1 || true
wineserver -p 20 2>/dev/null || true
start=$(date +%s)
# shellcheck disable=SC2016
tr '\t' ' ' <"$work/plan.txt" | xargs -P "$jobs" -L 1 bash -c \
  '"$wine_run" "$windows" render "$corpus/$0" --size "$1" --out "$work/$0.bmp" 2>>"$work/errors.txt" || true'
echo "rendered $(find "$work" -name '*.bmp' | wc -l) of $(wc -l <"$work/plan.txt") metafiles with GDI in $(($(date +%s) - start)) s"
"$scorer" score "$corpus" "$work"
