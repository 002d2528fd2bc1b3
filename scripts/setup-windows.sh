#!/usr/bin/env bash
# Installs what the Windows build needs on Debian 12 (as root, or through sudo): the mingw-w64
# cross compilers, zlib for them, the googletest sources, 32-bit Wine to run the tests and NSIS
# (makensis) for the installer.
# Does nothing when all of it is there.
set -euo pipefail
packages=(cmake mingw-w64 g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest wine wine32:i386 util-linux nsis)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
