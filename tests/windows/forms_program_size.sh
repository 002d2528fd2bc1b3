#!/usr/bin/env bash
# The Windows program as it ships (stripped, as the installer and the zip take it) stays one
# file under the given size.
#   forms_program_size.sh STRIP PROGRAM.exe MAX_BYTES
set -euo pipefail
strip=$1 exe=$2 max=$3
copy=$(mktemp)
trap 'rm -f "$copy"' EXIT
"$strip" -o "$copy" "$exe"
size=$(stat -c %s "$copy")
echo "$(basename "$exe") stripped: $size bytes (at most $max)"
[ "$size" -le "$max" ]
