#!/usr/bin/env bash
# Makes the program's packages from the sources: the Debian package, the Windows installer and
# the portable zip.
# Debian: installs what is missing (scripts/setup.sh), builds the program alone with Debian's
# hardening flags in build-package/, makes the package and its -dbgsym package with CPack, then
# checks both with lintian, the desktop entry with desktop-file-validate and the AppStream file
# with appstreamcli.
# Windows: builds the Windows build in build-package-windows/ (scripts/build-windows.sh, which
# installs the cross tools, Wine and NSIS first); that build makes the installer and the zip
# (cmake/PackageWindows.cmake); then checks the installer's version information and the zip's files.
#   scripts/package.sh        the packages land in build-package/packages/
# KOVO_JOBS (default: all cores) sets the builds' parallelism.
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

# The Windows packages, which the Windows build makes with the program (made afresh each time).
wbuild=$root/build-package-windows
rm -rf "$wbuild/packages"
KOVO_JOBS=$jobs bash "$root/scripts/build-windows.sh" "$wbuild"
folder=kovo-card-generator-$version
setup=$wbuild/packages/$folder-setup.exe
zip=$wbuild/packages/$folder-win32.zip
for f in "$setup" "$zip"; do
  [ -f "$f" ] || { echo "The Windows build made no $f" >&2; exit 1; }
done
cp "$setup" "$zip" "$out/"
setup=$out/$(basename "$setup") zip=$out/$(basename "$zip")
python3 "$root/tests/packaging/version_resource.py" "$setup" "$version"
listed=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
if [ "$listed" != "$folder/ $folder/README.txt $folder/cardtool.exe $folder/kovo-card-generator.exe" ]; then
  echo "$zip holds other files than it should: $listed" >&2
  exit 1
fi
echo "$zip: $listed"

cat <<EOF

Made:
  $deb
  $ddeb   (its debug symbols)
  $setup   (the Windows installer)
  $zip   (the portable zip)
Install the Debian package with:  apt install $deb
On Windows, run $(basename "$setup"): it installs for you alone; run as
administrator with /ALLUSERS, for every user; /S installs without a window. Or unpack
$(basename "$zip") anywhere and start kovo-card-generator.exe in it.
EOF
