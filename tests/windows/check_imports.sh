#!/usr/bin/env bash
# The DLLs a Windows program loads at its start, from its import table: exactly those given
# (case aside), so that a new static import (and the start-up time of the DLLs it brings in)
# cannot slip in unseen.
#   check_imports.sh OBJDUMP PROGRAM.exe DLL...
set -euo pipefail
objdump=$1 exe=$2
shift 2
want=$(printf '%s\n' "$@" | tr '[:upper:]' '[:lower:]' | sort)
got=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
if [ "$got" != "$want" ]; then
  echo "$(basename "$exe") imports at its start: $(tr "\n" " " <<<"$got"); expected: $(tr "\n" " " <<<"$want")"
  exit 1
fi
echo "$(basename "$exe") imports at its start: $(tr "\n" " " <<<"$got")"
