#!/usr/bin/env bash
# Makes the Debian package from the build tree, as scripts/package.sh does, and checks it: the
# files it holds and no others, its control fields, a stripped program whose debug symbols are in
# the -dbgsym package, a clean desktop entry and AppStream file, and lintian without errors or
# warnings.
#   deb_test.sh BUILD-DIR VERSION WORK-DIR
set -uo pipefail
build=$1 version=$2 work=$3
name=kovo-card-generator
fail=0
bad() { echo "FAIL: $*"; fail=1; }

for tool in cpack dpkg-deb readelf lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing: bash scripts/setup.sh installs it"; exit 1; }
done
rm -rf "$work" && mkdir -p "$work"
if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/${name}_${version}_${arch}.deb
ddeb=$work/${name}-dbgsym_${version}_${arch}.ddeb
for f in "$deb" "$ddeb"; do
  [ -f "$f" ] || { ls "$work"; echo "FAIL: no $f"; exit 1; }
done

# Exactly these files (directories aside).
expected="./usr/bin/$name
./usr/share/applications/$name.desktop
./usr/share/doc/$name/changelog.gz
./usr/share/doc/$name/copyright
./usr/share/icons/hicolor/128x128/apps/$name.png
./usr/share/icons/hicolor/16x16/apps/$name.png
./usr/share/icons/hicolor/256x256/apps/$name.png
./usr/share/icons/hicolor/32x32/apps/$name.png
./usr/share/icons/hicolor/64x64/apps/$name.png
./usr/share/icons/hicolor/scalable/apps/$name.svg
./usr/share/man/man1/$name.1.gz
./usr/share/metainfo/io.github.kovo_team.kovo_card_generator.metainfo.xml"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$listed" != "$(sort <<<"$expected")" ]; then
  bad "the package's files differ from the expected ones:"
  diff <(sort <<<"$expected") <(echo "$listed")
fi
if dpkg-deb -c "$deb" | awk '{print $2}' | grep -v '^root/root$' >/dev/null; then
  bad "files not owned by root"
fi

# Control fields: the project's version, and the dependencies both worked out and stated.
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$deb" Package)" = "$name" ] || bad "Package is $(field "$deb" Package)"
[ "$(field "$deb" Version)" = "$version" ] || bad "Version is $(field "$deb" Version), the project's is $version"
[ "$(field "$deb" Architecture)" = "$arch" ] || bad "Architecture is $(field "$deb" Architecture)"
depends=$(field "$deb" Depends)
for d in libqt6widgets6 libqt6gui6 libpng16-16 libc6 fonts-comic-neue fonts-liberation qt6-translations-l10n qt6-wayland; do
  grep -Eq "(^|, )$d( |,|$)" <<<"$depends" || bad "Depends lacks $d: $depends"
done
[ "$(field "$ddeb" Depends)" = "$name (= $version)" ] || bad "the -dbgsym package depends on $(field "$ddeb" Depends)"

# A stripped program, and its debug symbols under its build ID in the -dbgsym package.
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$ddeb" "$work/dbgsym"
program=$work/root/usr/bin/$name
sections=$(readelf -SW "$program")
grep -Eq ' \.(symtab|debug_[a-z]+|comment) ' <<<"$sections" && bad "the program is not stripped"
id=$(readelf -n "$program" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
debug=$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
if [ -z "$id" ] || [ ! -f "$debug" ]; then
  bad "no debug file for the program's build ID '$id'"
elif ! readelf -SW "$debug" 2>/dev/null | grep -q ' \.debug_info '; then
  bad "$debug holds no debug information"
fi
[ "$(field "$ddeb" Build-Ids)" = "$id" ] || bad "the -dbgsym package's Build-Ids is '$(field "$ddeb" Build-Ids)', not '$id'"

# The desktop entry and the AppStream file as installed, then lintian on both packages.
out=$(desktop-file-validate "$work/root/usr/share/applications/$name.desktop" 2>&1) || bad "desktop-file-validate failed"
[ -z "$out" ] || bad "desktop-file-validate: $out"
appstreamcli validate --no-net --pedantic --explain "$work"/root/usr/share/metainfo/*.xml >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log"; bad "appstreamcli validate failed"; }
grep -q "<release version=\"$version\"" "$work"/root/usr/share/metainfo/*.xml || bad "the AppStream file has no release $version"
lintian --fail-on error,warning "$deb" "$ddeb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; bad "lintian"; }
grep -E '^[EW]: ' "$work/lintian.log" && bad "lintian reports errors or warnings"

((fail)) && exit 1
echo "$deb and its -dbgsym package: the files, fields and symbols expected; lintian: no errors or warnings"
