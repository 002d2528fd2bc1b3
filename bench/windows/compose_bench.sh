#!/usr/bin/env bash
# cardtool.exe compose under Wine from a 144 MB photo against the same from a 1 MB photo: whole
# processes, side by side in one run, each timed and its peak memory taken (/usr/bin/time's
# maximum resident size of the Wine process, which includes Wine's own).
# Goals: the large photo's compose at most 1.5 times the small one's; its peak memory within
# the photo's size plus 24 MB.
#   bench/windows/compose_bench.sh [CARDTOOL_EXE] [ROUNDS]   (default: build-windows/tools/cardtool.exe, 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build-windows/tools/cardtool.exe}
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=${KOVO_WINEPREFIX:-$(dirname "$(dirname "$exe")")/wine-prefix} WINEARCH=win32 WINEDEBUG=-all
export KOVO_WINEPREFIX=$WINEPREFIX
"$root/cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
wineserver -p 60 2>/dev/null || true  # the server stays up: each compose is the program's own start, not Wine's

# Two 24-bit photos of the same kind: 8000 x 6000 (144 MB) and 580 x 580 (1 MB).
python3 - "$work" <<'PY'
import struct, sys
def bmp(path, w, h):
    row = bytes((x * 7 + 13) & 255 for x in range(w * 3)) + b'\0' * ((4 - (w * 3) % 4) % 4)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 54 + len(row) * h, 0, 0, 54))
        f.write(struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(row) * h, 2835, 2835, 0, 0))
        for _ in range(h):
            f.write(row)
bmp(sys.argv[1] + '/large.bmp', 8000, 6000)
bmp(sys.argv[1] + '/small.bmp', 580, 580)
PY

run() {  # photo -> "seconds kilobytes"
  /usr/bin/time -f "%e %M" -o "$work/time.txt" wine "$exe" compose --nick bench --photo "$work/$1.bmp" \
    --out "$work/card-$1.bmp"
  cat "$work/time.txt"
}
run small >/dev/null
run large >/dev/null  # warm: the file cache holds both photos
: >"$work/small.txt"
: >"$work/large.txt"
for ((i = 0; i < rounds; i++)); do
  run small >>"$work/small.txt"
  run large >>"$work/large.txt"
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
small_s=$(cut -d' ' -f1 "$work/small.txt" | median)
large_s=$(cut -d' ' -f1 "$work/large.txt" | median)
large_kb=$(cut -d' ' -f2 "$work/large.txt" | sort -n | tail -1)
small_kb=$(cut -d' ' -f2 "$work/small.txt" | sort -n | tail -1)
photo_kb=$(($(stat -c %s "$work/large.bmp") / 1024))
awk -v s="$small_s" -v l="$large_s" -v lk="$large_kb" -v sk="$small_kb" -v pk="$photo_kb" -v n="$rounds" 'BEGIN {
  ratio = l / s; budget = pk + 24 * 1024
  printf "compose under Wine, median of %d: 1 MB photo %.3f s, 144 MB photo %.3f s: %.2fx (goal 1.5x: %s)\n",
         n, s, l, ratio, ratio <= 1.5 ? "met" : "missed"
  printf "peak memory: 1 MB photo %.1f MB, 144 MB photo %.1f MB; photo + 24 MB = %.1f MB (%s)\n",
         sk / 1024, lk / 1024, budget / 1024, lk <= budget ? "within" : "over"
}'
