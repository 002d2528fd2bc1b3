#!/usr/bin/env bash
# cardtool.exe loads a DLL when a command first needs it, under Wine (WINEDEBUG=+loaddll lists
# every DLL a process loads): a compose, and a render of a BMP, load kernel32, kernelbase and
# msvcrt alone; a metafile loads GDI32 for the player; a PNG icon image loads windowscodecs.
# Each run's picture must be written, so a delay-loaded call that fails is caught too.
#   check_lazy_loads.sh WINE_RUN CARDTOOL_EXE WORK_DIR
set -euo pipefail
wine_run=$1 exe=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
# The pictures: a 2 x 2 BMP, a WMF with one rectangle, an icon around a 2 x 2 PNG.
python3 - "$work" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
row = b'\x00\x00\xff\x00\xff\x00\x00\x00'
with open(out + '/tiny.bmp', 'wb') as f:
    f.write(b'BM' + struct.pack('<IHHI', 54 + 16, 0, 0, 54))
    f.write(struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 24, 0, 16, 2835, 2835, 0, 0) + row * 2)
def rec(func, *params):
    return struct.pack('<IH', 3 + len(params), func) + struct.pack('<%dh' % len(params), *params)
body = rec(0x020C, 100, 100) + rec(0x020B, 0, 0) + rec(0x041B, 90, 90, 10, 10) + rec(0x0000)
placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 100, 100, 1440, 0)
checksum = 0
for word in struct.unpack('<10H', placeable):
    checksum ^= word
header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(body)) // 2, 0, 7, 0)
with open(out + '/tiny.wmf', 'wb') as f:
    f.write(placeable + struct.pack('<H', checksum) + header + body)
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
pixels = b'\0' + b'\xff\0\0\xff' * 2 + b'\0' + b'\0\xff\0\x80' * 2
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 6, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(pixels)) + chunk(b'IEND', b''))
with open(out + '/tiny.ico', 'wb') as f:
    f.write(struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 2, 2, 0, 0, 1, 32, len(png), 22) + png)
PY

failed=0
loads() {  # name, then cardtool's arguments -> the DLLs loaded, lower case, one a line
  local name=$1
  shift
  if ! KOVO_WINEDEBUG=+pid,+loaddll "$wine_run" "$exe" "$@" --out "$work/$name.bmp" 2>"$work/$name.log" ||
    [ ! -s "$work/$name.bmp" ]; then
    echo "FAILED: cardtool.exe $* wrote no picture" >&2
    echo failed >"$work/$name.failed"
  fi
  # Only cardtool's own process: the lines of the process that loaded the exe (Wine's services
  # and the desktop, when they start, write to the same log).
  local self pid
  self=$(basename "$exe")
  pid=$(tr -d '\r' <"$work/$name.log" | grep -F "Loaded L\"" | grep -F "$self\"" | head -1 | cut -d: -f1)
  tr -d '\r' <"$work/$name.log" | grep "^${pid:-none}:" | sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p' |
    sed 's/.*\\//' | tr '[:upper:]' '[:lower:]' | sort -u
}
only_base() {  # name, then the arguments: nothing loaded but the exe and the three base DLLs
  local name=$1 extra self
  self=$(basename "$exe" | tr '[:upper:]' '[:lower:]')
  extra=$(loads "$@" | grep -vxF -e "$self" -e kernel32.dll -e kernelbase.dll -e msvcrt.dll || true)
  if [ -n "$extra" ]; then
    echo "FAILED: cardtool.exe ${*:2} loaded $(tr "\n" " " <<<"$extra")"
    failed=1
  else
    echo "ok: cardtool.exe ${*:2} loads kernel32, kernelbase and msvcrt alone"
  fi
}
loads_dll() {  # dll name, then the run's name and arguments
  local dll=$1
  shift
  if loads "$@" | grep -qx "$dll"; then
    echo "ok: cardtool.exe ${*:2} loads $dll"
  else
    echo "FAILED: cardtool.exe ${*:2} did not load $dll"
    failed=1
  fi
}
# Wine's server and services up first, so that they rarely start inside a run that is watched.
"$wine_run" cmd /c exit >/dev/null 2>&1 || true
only_base compose_fresh compose --fresh
only_base compose_photo compose --nick lazy --photo "$work/tiny.bmp"
only_base render_bmp render "$work/tiny.bmp"
loads_dll gdi32.dll render_wmf render "$work/tiny.wmf"
loads_dll windowscodecs.dll render_png render "$work/tiny.ico"
[ -z "$(find "$work" -name '*.failed')" ] || failed=1
exit $failed
