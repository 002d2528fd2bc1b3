#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need (as root, or through sudo).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libpng-dev
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra fonts-comic-neue fonts-urw-base35 fonts-crosextra-carlito fonts-crosextra-caladea bc
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool x11-utils imagemagick python3 python3-pil python3-fonttools
  qt6-translations-l10n
  locales
  qt6-wayland weston
  file lintian desktop-file-utils appstream  # the Debian package and its checks (scripts/package.sh)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
