#!/usr/bin/env bash
# The Wine prefix's display for the window tests: Wine's null display driver where there is no
# X display ("x11,null": an X display when there is one), and 96 dpi, the scale the tests pin.
#   forms_wine_display.sh WINE_RUN
set -euo pipefail
run=$1
"$run" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null
"$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
echo "Wine: null display driver without X, 96 dpi"
