#!/usr/bin/env bash
# cardtool.exe under Wine against the Linux cardtool, byte for byte: `render` of every corpus BMP
# and of an icon made around every corpus reference PNG (PNG icons: Windows' codec against
# libpng), `compose` from each of them as the photo, from a photo whose path has accents and
# Cyrillic, and the failures (the same message, no file). A save to NUL must fail on Windows.
#   compare_cardtool.sh LINUX_CARDTOOL WINDOWS_CARDTOOL CORPUS_DIR WORK_DIR
set -euo pipefail
linux=$1 windows=$2 corpus=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh
jobs=${KOVO_JOBS:-4}
# Every Wine process sees the tests' font set (cmake/wine-run.sh): the Windows build's pinned
# configuration, unless the caller gave one.
export KOVO_WINE_FONTCONFIG=${KOVO_WINE_FONTCONFIG:-$(cd "$(dirname "$windows")/.." && pwd)/tests/fonts/fonts.conf}
if [ ! -d "$corpus/bmp" ]; then
  echo "skipped: no picture corpus at $corpus"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/in" "$work/linux" "$work/windows"

# Inputs: the BMP Suite's files, icons around its reference PNGs, and one photo under a name
# of accents and Cyrillic.
find "$corpus/bmp" -name '*.bmp' | sort | while read -r f; do
  rel=${f#"$corpus/bmp/"}
  cp "$f" "$work/in/${rel//\//_}"
done
python3 - "$corpus/bmp/ref" "$work/in" <<'EOF'
import os, struct, sys
src, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    if not name.endswith('.png'):
        continue
    png = open(os.path.join(src, name), 'rb').read()
    w, h = struct.unpack('>II', png[16:24])
    entry = struct.pack('<BBBBHHII', w & 255, h & 255, 0, 0, 1, 32, len(png), 6 + 16)
    with open(os.path.join(out, 'png_' + name[:-4] + '.ico'), 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1) + entry + png)
EOF
mkdir -p "$work/in/Фото è"
cp "$corpus/bmp/g/rgb24.bmp" "$work/in/Фото è/Crème Ёжик.bmp"

# One line per run: a name for the result, then cardtool's arguments ({} is the input).
plan=$work/plan.txt
: >"$plan"
for f in "$work/in"/*.bmp "$work/in"/*.ico; do
  b=$(basename "$f")
  printf 'render_%s\trender\t%s\n' "$b" "$f" >>"$plan"
  printf 'compose_%s\tcompose\t--first\tZoë\t--surname\tRossi\t--nick\tzr\t--day\t12\t--month\t3\t--photo\t%s\n' "$b" "$f" >>"$plan"
done
printf 'compose_accents\tcompose\t--first\tZoë\t--day\t31\t--month\t12\t--photo\t%s\n' "$work/in/Фото è/Crème Ёжик.bmp" >>"$plan"
printf 'compose_fresh\tcompose\t--fresh\n' >>"$plan"
# Quotes, blanks and backslashes in the arguments: Wine joins them into one command line, and
# cardtool.exe must split it back into the same arguments that the Linux cardtool gets.
# shellcheck disable=SC1003  # the backslashes are the point
printf 'compose_quotes\tcompose\t--first\t%s\t--surname\t%s\t--nick\t%s\t--photo\t%s\n' \
  'Zo "Z" \' 'a\"b  c\\' '\\"x"' "$work/in/Фото è/Crème Ёжик.bmp" >>"$plan"

run_line() {  # side line-number: runs that line of the plan on that side
  local side=$1 fields
  IFS=$'\t' read -r -a fields < <(sed -n "${2}p" "$plan")
  local name=${fields[0]}
  set -- "${fields[@]:1}"
  local out=$work/$side/$name.bmp
  local tool=("$linux")
  [ "$side" = windows ] && tool=("$wine_run" "$windows")
  if "${tool[@]}" "$@" --out "$out" 2>"$work/$side/$name.err"; then :; fi
}
export -f run_line
export work linux windows wine_run plan
# Wine's server stays up between the runs instead of starting for each.
export WINEPREFIX=${KOVO_WINEPREFIX:-$work/wine-prefix} WINEARCH=win32 WINEDEBUG=-all
export KOVO_WINEPREFIX=$WINEPREFIX
"$wine_run" cmd /c exit >/dev/null 2>&1 || true
wineserver -p 20 2>/dev/null || true
start=$(date +%s)
for side in linux windows; do
  seq 1 "$(wc -l <"$plan")" | xargs -P "$jobs" -I{} bash -c 'run_line "$@"' _ "$side" {}
done

same=0 differ=0 failed_alike=0
while IFS=$'\t' read -r name _; do
  l=$work/linux/$name.bmp w=$work/windows/$name.bmp
  # The C runtime writes "\r\n" on Windows.
  le=$(cat "$work/linux/$name.err") we=$(tr -d '\r' <"$work/windows/$name.err")
  if [ -f "$l" ] && [ -f "$w" ] && cmp -s "$l" "$w"; then
    same=$((same + 1))
  elif [ ! -f "$l" ] && [ ! -f "$w" ] && [ -n "$le" ] && [ "${le//$work\/in\//}" = "${we//$work\/in\//}" ]; then
    failed_alike=$((failed_alike + 1))
  else
    differ=$((differ + 1))
    echo "DIFFERS: $name (linux: ${le:-ok}; windows: ${we:-ok})"
  fi
done <"$plan"

# A save to the null device is a failure with the program's message, not a silent success.
nul_err=$("$wine_run" "$windows" compose --fresh --out NUL 2>&1 >/dev/null | tr -d '\r' || true)
nul_ok=1
[ "$nul_err" = "Cannot create file NUL." ] || { nul_ok=0; echo "DIFFERS: save to NUL said '$nul_err'"; }

echo "cardtool Linux vs Windows: $same byte-identical, $failed_alike failing alike, $differ differing," \
  "save to NUL refused: $([ $nul_ok = 1 ] && echo yes || echo no) ($(($(date +%s) - start)) s)"
[ "$differ" -eq 0 ] && [ "$nul_ok" -eq 1 ]
