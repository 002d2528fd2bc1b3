#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build: 32-bit, quiet, in a prefix of its own
# (KOVO_WINEPREFIX, else wine-prefix/ in the build folder above the current one). The first run
# makes the prefix under a lock, so tests started in parallel do not race to create it.
#
# Fonts: a program under Wine sees Wine's own fonts, those of the prefix (its Fonts folder and the
# font files its registry names) and every font fontconfig lists. Every process run here sees the
# tests' font set instead: fontconfig reads the build's pinned configuration (tests/fonts/fonts.conf
# in the build folder, or KOVO_WINE_FONTCONFIG), and the prefix is made under that configuration
# and only ever used with it. A prefix made under another one (another build's, or none) is made
# again, for the font files its registry recorded would still be loaded.
set -euo pipefail
build_of() {  # a path -> the build folder at or above it, or nothing
  local d=$1
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ -f "$d/CMakeCache.txt" ] && echo "$d"
}
build=$(build_of "$PWD" || true)
if [ -z "$build" ] && [ -n "${1:-}" ] && [ -e "$1" ]; then  # else the program's own build folder
  build=$(build_of "$(cd "$(dirname "$1")" && pwd)" || true)
fi
prefix=${KOVO_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  [ -n "$build" ] || { echo "wine-run.sh: no build folder above $PWD and no KOVO_WINEPREFIX" >&2; exit 1; }
  prefix=$build/wine-prefix
fi
fonts=${KOVO_WINE_FONTCONFIG:-${build:+$build/tests/fonts/fonts.conf}}
if [ -z "$fonts" ] || [ ! -f "$fonts" ]; then
  echo "wine-run.sh: no pinned font configuration (${fonts:-set KOVO_WINE_FONTCONFIG}); configure the build first" >&2
  exit 1
fi
fonts=$(realpath "$fonts")
export FONTCONFIG_FILE=$fonts
unset FONTCONFIG_PATH FONTCONFIG_SYSROOT
export WINEARCH=win32 WINEPREFIX=$prefix WINEDEBUG=${KOVO_WINEDEBUG:--all}
# No Mono or Gecko install dialogs, no desktop integration.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"

# The prefix's font state: made under this configuration, nothing in its Fonts folder.
stamp="fonts $fonts $(cksum <"$fonts")"
if [ ! -f "$prefix/system.reg" ] || [ "$(cat "$prefix/kovo-fonts" 2>/dev/null)" != "$stamp" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ] || [ "$(cat "$prefix/kovo-fonts" 2>/dev/null)" != "$stamp" ]; then
      if [ -d "$prefix" ]; then
        # Only a prefix of ours goes: one that we stamped, or one inside a build folder.
        if [ ! -f "$prefix/kovo-fonts" ] && [ -z "$(build_of "$prefix" || true)" ]; then
          echo "wine-run.sh: $prefix was not made here under the pinned fonts; remove it or choose another" >&2
          exit 1
        fi
        wineserver -k 2>/dev/null || true  # its font list was taken under other fonts
        rm -rf "$prefix"
      fi
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
      if [ -n "$(ls -A "$prefix/drive_c/windows/Fonts" 2>/dev/null)" ]; then
        echo "wine-run.sh: the new prefix has fonts of its own in $prefix/drive_c/windows/Fonts" >&2
        exit 1
      fi
      printf '%s\n' "$stamp" >"$prefix/kovo-fonts"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
