#!/usr/bin/env bash
# The Wine prefix of the Windows packaging tests, made afresh so that what an install leaves
# behind cannot hide among another test's traces, and on Wine's null display driver, on which
# windows exist without a display (the program's main window must appear), whatever DISPLAY says.
#   windows_prefix.sh make WINE-RUN FONTS-CONF PREFIX
#   windows_prefix.sh stop WINE-RUN FONTS-CONF PREFIX     (ends its Wine server and programs)
set -euo pipefail
action=$1 wine_run=$2 fonts=$3 prefix=$4
export KOVO_WINEPREFIX=$prefix KOVO_WINE_FONTCONFIG=$fonts WINEPREFIX=$prefix
case $action in
  make)
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    start=$(date +%s)
    # Its Wine server and services must not hold CTest's output open.
    "$wine_run" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    echo "a fresh Wine prefix on the null display driver in $(($(date +%s) - start)) s"
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
