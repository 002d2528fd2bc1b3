#!/usr/bin/env bash
# The portable zip under Wine, in the prefix windows_prefix.sh makes: one folder named after the
# version holding the program, cardtool.exe and README.txt (with the licence notices, in CR LF
# lines); unpacked into a fresh folder, the program started from there (its main window must
# appear and it must end when closed: window_check.exe) and cardtool.exe --version leave that
# folder as it was; and the program's exe copied alone into a folder whose name is not ASCII
# runs as well and leaves nothing beside itself.
#   windows_zip_test.sh WINE-RUN ZIP VERSION WINDOW-CHECK CAPTIONS FONTS-CONF PREFIX WORK
set -uo pipefail
wine_run=$1 zip=$2 version=$3 window_check=$4 captions=$5 fonts=$6 prefix=$7 work=$8
fail=0
bad() { echo "FAIL: $*"; fail=1; }
export KOVO_WINEPREFIX=$prefix KOVO_WINE_FONTCONFIG=$fonts WINEPREFIX=$prefix

[ -f "$zip" ] || { echo "FAIL: no zip at $zip"; exit 1; }
[ "$(basename "$zip")" = "kovo-card-generator-$version-win32.zip" ] ||
  bad "the zip's name $(basename "$zip") does not carry the version $version"
folder=kovo-card-generator-$version
listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
expected="$folder/
$folder/README.txt
$folder/cardtool.exe
$folder/kovo-card-generator.exe"
[ "$listed" = "$expected" ] || bad "the zip holds:"$'\n'"$listed"

rm -rf "$work" && mkdir -p "$work/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/unpacked"
dir=$work/unpacked/$folder
readme=$dir/README.txt
grep -q "^Kovo Card Generator $version for Windows"$'\r'"\$" "$readme" || bad "README.txt does not start with the version in a CR LF line"
grep -q "Adobe-DEC-bitmap-font" "$readme" || bad "README.txt lacks the bundled font's licence"
if tr -d '\r' <"$readme" | grep -q '@[A-Z]*@'; then bad "README.txt has an unfilled placeholder"; fi
if grep -q $'[^\r]$' "$readme"; then bad "README.txt has lines that do not end in CR LF"; fi

# Every file of a folder with its size and time, to see that nothing was made or changed there.
state() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

# run-from FOLDER: the program and, when it is there, cardtool.exe, started in FOLDER.
run_from() {
  local here=$1 before out
  before=$(state "$here")
  out=$(cd "$here" && "$wine_run" "$window_check" "$captions" 30 kovo-card-generator.exe 2>&1 | tr -d '\r')
  echo "$(basename "$here"): $out"
  [[ $out == window* ]] || bad "the program's window did not come up in $here"
  if [ -f "$here/cardtool.exe" ]; then
    out=$(cd "$here" && "$wine_run" cardtool.exe --version 2>&1 | tr -d '\r')
    [ "$out" = "cardtool (Kovo Card Generator) $version" ] || bad "cardtool.exe --version in $here says '$out'"
  fi
  [ "$(state "$here")" = "$before" ] || bad "the programs changed $here:"$'\n'"$(diff <(echo "$before") <(state "$here"))"
}

run_from "$dir"
alone="$work/Programmi portatili àèìòù"
mkdir -p "$alone"
cp "$dir/kovo-card-generator.exe" "$alone/"
run_from "$alone"

((fail == 0)) && echo "the zip's programs run from a folder of their own and leave it as it was"
exit $fail
