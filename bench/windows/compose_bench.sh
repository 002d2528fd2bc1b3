#!/usr/bin/env bash
# cardtool.exe under Wine against its yardsticks, whole process against whole process, side by
# side in one run (the rounds interleaved, so that a change of load strikes every side alike):
#   - the start: a minimal exe (an empty main, the same toolchain and flags) against
#     `cardtool.exe compose` from a 1 MB photo;
#   - the large photo: a minimal exe that reads the 144 MB photo whole into fresh memory
#     (VirtualAlloc, then ReadFile) against `cardtool.exe compose` from it.
# Each process is timed from its start to its end (the median of the rounds) and its peak
# resident memory taken (the Wine process's, which includes Wine's own). The machine's load is
# printed before and after.
# Goals: the 1 MB compose at most 1.5 times the minimal exe's start; the 144 MB compose at most
# 1.2 times the whole read; its peak memory within the photo's size plus 24 MB.
#   bench/windows/compose_bench.sh [CARDTOOL_EXE] [ROUNDS]   (default: build-windows/tools/cardtool.exe, 9)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build-windows/tools/cardtool.exe}")
rounds=${2:-9}
build=$(dirname "$(dirname "$exe")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=i686-w64-mingw32-gcc-posix
command -v "$cc" >/dev/null || { echo "no $cc: run scripts/setup-windows.sh" >&2; exit 1; }

# The yardsticks, built as cardtool.exe is (cmake/mingw-i686.cmake).
cat >"$work/minimal.c" <<'EOF'
int main(void) { return 0; }
EOF
cat >"$work/read_whole.c" <<'EOF'
/* Reads the file named by its argument whole into fresh memory, and nothing else. */
#include <windows.h>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE f = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  LARGE_INTEGER size;
  if (f == INVALID_HANDLE_VALUE || !GetFileSizeEx(f, &size) || size.HighPart != 0) return 1;
  unsigned char* p = VirtualAlloc(NULL, size.LowPart, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) return 1;
  DWORD done = 0, got = 0;
  while (done < size.LowPart && ReadFile(f, p + done, size.LowPart - done, &got, NULL) && got > 0) done += got;
  CloseHandle(f);
  return done == size.LowPart ? 0 : 1;
}
EOF
for y in minimal read_whole; do
  "$cc" -O2 -msse2 -mfpmath=sse -static -Wl,--large-address-aware "$work/$y.c" -o "$work/$y.exe"
done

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

# Wine as the tests run it (cmake/wine-run.sh: the build's prefix, the pinned fonts), its server
# kept up: each process timed is the program's own start, not Wine's.
export KOVO_WINEPREFIX=${KOVO_WINEPREFIX:-$build/wine-prefix}
export KOVO_WINE_FONTCONFIG=${KOVO_WINE_FONTCONFIG:-$build/tests/fonts/fonts.conf}
"$root/cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
export WINEPREFIX=$KOVO_WINEPREFIX WINEARCH=win32 WINEDEBUG=-all FONTCONFIG_FILE=$KOVO_WINE_FONTCONFIG
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
wineserver -p 120 2>/dev/null || true

python3 - "$work" "$exe" "$rounds" <<'PY'
import os, statistics, subprocess, sys, time
work, exe, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
runs = {
    "minimal": [f"{work}/minimal.exe"],
    "small": [exe, "compose", "--nick", "bench", "--photo", f"{work}/small.bmp", "--out", f"{work}/card-small.bmp"],
    "read": [f"{work}/read_whole.exe", f"{work}/large.bmp"],
    "large": [exe, "compose", "--nick", "bench", "--photo", f"{work}/large.bmp", "--out", f"{work}/card-large.bmp"],
}

def run(args):
    start = time.perf_counter()
    p = subprocess.Popen(["wine"] + args, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"failed: {' '.join(args)}")
    return seconds, usage.ru_maxrss  # kilobytes

def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]

for args in runs.values():  # warm: Wine's DLLs and both photos in the file cache
    run(args)
load_before = load()
times = {k: [] for k in runs}
peak = {k: 0 for k in runs}
for _ in range(rounds):
    for k, args in runs.items():
        s, kb = run(args)
        times[k].append(s)
        peak[k] = max(peak[k], kb)
load_after = load()
med = {k: statistics.median(v) for k, v in times.items()}
lo = {k: min(v) for k, v in times.items()}
hi = {k: max(v) for k, v in times.items()}
photo_mb = os.path.getsize(f"{work}/large.bmp") / 2**20

def line(name, k):
    return f"  {name:<44} {med[k]:.3f} s (range {lo[k]:.3f}-{hi[k]:.3f}), peak {peak[k] / 1024:.1f} MB"

def goal(ratio, bound):
    return f"{ratio:.2f}x (goal at most {bound}x: {'met' if ratio <= bound else 'missed'})"

print(f"Windows processes under Wine, median of {rounds} interleaved rounds; load average {load_before} "
      f"before, {load_after} after, on {os.cpu_count()} CPUs")
print(line("minimal exe (empty main)", "minimal"))
print(line("cardtool.exe compose, 1 MB photo", "small"))
print(line("minimal exe reading the 144 MB photo whole", "read"))
print(line("cardtool.exe compose, 144 MB photo", "large"))
print(f"start: 1 MB compose / minimal exe = {goal(med['small'] / med['minimal'], 1.5)}")
print(f"large photo: 144 MB compose / whole read = {goal(med['large'] / med['read'], 1.2)}")
bound = photo_mb + 24
print(f"peak memory of the 144 MB compose: {peak['large'] / 1024:.1f} MB; photo + 24 MB = {bound:.1f} MB "
      f"({'within' if peak['large'] / 1024 <= bound else 'over'})")
PY
