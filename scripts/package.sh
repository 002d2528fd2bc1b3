#!/usr/bin/env bash
# Makes the Debian package of the program from the sources: installs what is missing
# (scripts/setup.sh), builds the program alone with Debian's hardening flags in build-package/,
# makes the package and its -dbgsym package with CPack, then checks both with lintian, the desktop
# entry with desktop-file-validate and the AppStream file with appstreamcli.
#   scripts/package.sh        the packages land in build-package/packages/
# KOVO_JOBS (default: all cores) sets the build's parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KOVO_JOBS:-$(nproc)}
build=$root/build-package
out=$build/packages
[ $# -eq 0 ] || { echo "usage: scripts/package.sh" >&2; exit 2; }

bash "$root/scripts/setup.sh"

# Debian's own build flags (stack protector, fortified functions, full RELRO, immediate binding),
# given anew at each run so that a build folder kept from an earlier run gets them too.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cd "$root"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVO_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$jobs"

rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"

arch=$(dpkg --print-architecture)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$out/kovo-card-generator_${version}_${arch}.deb
ddeb=$out/kovo-card-generator-dbgsym_${version}_${arch}.ddeb

echo "Checking the packages:"
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check/usr/share/applications/kovo-card-generator.desktop"
appstreamcli validate --no-net --pedantic "$check"/usr/share/metainfo/*.metainfo.xml
# lintian says it would rather not run as root; it only reads the packages.
status=0
lintian --display-info --fail-on error,warning "$deb" "$ddeb" >"$check/lintian" 2>&1 || status=$?
grep -v '^running with root privileges' "$check/lintian" || true
((status == 0)) || { echo "lintian found errors or warnings" >&2; exit 1; }
echo "lintian: no errors and no warnings"

cat <<EOF

Made:
  $deb
  $ddeb   (its debug symbols)
Install it with:  apt install $deb
The Windows installer and the portable zip come with the Windows program's windows, which are
not built yet: this command makes the Debian package only.
EOF
