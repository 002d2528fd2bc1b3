#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build: 32-bit, quiet, in a prefix of its own
# (KOVO_WINEPREFIX, else wine-prefix/ in the current build folder). The first run makes the
# prefix under a lock, so tests started in parallel do not race to create it.
set -euo pipefail
prefix=${KOVO_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || dir=$PWD
  prefix=$dir/wine-prefix
fi
export WINEARCH=win32 WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko install dialogs, no desktop integration.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w || true; }
  ) 9>"$prefix.lock"
fi
exec wine "$@"
