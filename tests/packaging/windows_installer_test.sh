#!/usr/bin/env bash
# The Windows installer under Wine, in the prefix windows_prefix.sh makes afresh: its version
# information; a silent install for the user (the default), the files, the Start menu entry and
# the uninstall entry it makes; cardtool.exe and the program started from the installed folder
# (the program's main window must appear: window_check.exe); a silent uninstall through the
# entry's QuietUninstallString that leaves no file, no shortcut and no entry. Then the same for
# all users (/ALLUSERS: Program Files, HKLM), which Wine's user, an administrator, may do, and
# for the user into a folder given with /D= whose name is not ASCII.
#   windows_installer_test.sh WINE-RUN INSTALLER VERSION PUBLISHER WINDOW-CHECK CAPTIONS FONTS-CONF PREFIX WORK
set -uo pipefail
wine_run=$1 installer=$2 version=$3 publisher=$4 window_check=$5 captions=$6 fonts=$7 prefix=$8 work=$9
here=$(cd "$(dirname "$0")" && pwd)
name="Kovo Card Generator"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\kovo-card-generator'
fail=0
bad() { echo "FAIL: $*"; fail=1; }

[ -f "$installer" ] || { echo "FAIL: no installer at $installer"; exit 1; }
python3 "$here/version_resource.py" "$installer" "$version" || bad "the installer's version information"
case $(basename "$installer") in
  "kovo-card-generator-$version-setup.exe") ;;
  *) bad "the installer's name $(basename "$installer") does not carry the version $version" ;;
esac

rm -rf "$work" && mkdir -p "$work"
export KOVO_WINEPREFIX=$prefix KOVO_WINE_FONTCONFIG=$fonts WINEPREFIX=$prefix
wine() { "$wine_run" "$@" 2>/dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1"; }
# The values of a registry key as NAME<tab>TYPE<tab>VALUE lines in UTF-8; nothing when it is
# missing. Exported as a .reg file, which is UTF-16, where `reg query` prints in the console's
# code page.
reg_values() {
  rm -f "$work/key.reg"
  wine reg export "$1" 'Z:'"${work//\//\\}"'\key.reg' /y >/dev/null && python3 "$here/reg_values.py" "$work/key.reg"
}
value_of() { awk -F'\t' -v n="$2" '$1 == n {print $3}' <<<"$1"; }

# install-and-remove MODE FOLDER SWITCHES...: MODE is "user" or "all"; FOLDER the Windows path
# the installation must land in, or empty for the mode's own place. The paths given to Wine are
# UTF-8.
install_and_remove() {
  local mode=$1 want_dir_win=$2
  shift 2
  local label="$mode${*:+ $*}"  # as the messages name this round
  local root programs_var start_menu_var other
  if [ "$mode" = user ]; then
    root=HKCU other=HKLM programs_var='%LOCALAPPDATA%\Programs' start_menu_var='%APPDATA%'
  else
    root=HKLM other=HKCU programs_var='%ProgramFiles%' start_menu_var='%ProgramData%'
  fi
  [ -n "$want_dir_win" ] || want_dir_win="$(wine cmd /c echo "$programs_var")\\$name"
  local shortcut
  shortcut="$(unix_path "$(wine cmd /c echo "$start_menu_var")")/Microsoft/Windows/Start Menu/Programs/$name.lnk"
  local t0=$(date +%s)
  local status=0
  (cd "$work" && "$wine_run" "$installer" /S "$@" >/dev/null 2>&1) || status=$?
  ((status == 0)) || { bad "$label: the silent install ended with $status"; return; }
  echo "$label: installed in $(($(date +%s) - t0)) s"

  local values dir_win dir
  values=$(reg_values "$root\\$key")
  [ -n "$values" ] || { bad "$label: no uninstall entry under $root\\$key"; return; }
  [ -z "$(reg_values "$other\\$key")" ] || bad "$label: an uninstall entry under $other too"
  dir_win=$(value_of "$values" InstallLocation)
  [ "$dir_win" = "$want_dir_win" ] || bad "$label: installed in '$dir_win', not in '$want_dir_win'"
  dir=$(unix_path "$want_dir_win")
  local files
  files=$(cd "$dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$files" = "./README.txt ./cardtool.exe ./kovo-card-generator.exe ./uninstall.exe " ] ||
    bad "$label: the installed files are: $files"
  [ -f "$shortcut" ] || bad "$label: no Start menu entry at $shortcut"

  local exe_win="$want_dir_win\\kovo-card-generator.exe" uninstaller_win="$want_dir_win\\uninstall.exe"
  local kb=$(( ($(cat "$dir"/* | wc -c) + 1023) / 1024 ))
  local row
  for row in "DisplayName	REG_SZ	$name" "DisplayVersion	REG_SZ	$version" "Publisher	REG_SZ	$publisher" \
             "DisplayIcon	REG_SZ	$exe_win,0" "UninstallString	REG_SZ	\"$uninstaller_win\"" \
             "QuietUninstallString	REG_SZ	\"$uninstaller_win\" /S" "NoModify	REG_DWORD	0x1" \
             "NoRepair	REG_DWORD	0x1"; do
    grep -qxF "$row" <<<"$values" || bad "$label: no value '$row' in the entry; it holds:"$'\n'"$values"
  done
  local size
  size=$(value_of "$values" EstimatedSize)
  if [ -z "$size" ] || (( size < kb * 9 / 10 || size > kb * 11 / 10 + 4 )); then
    bad "$label: EstimatedSize is '$size' KB, the files take $kb KB"
  fi

  local out
  out=$(cd "$work" && "$wine_run" "$dir/cardtool.exe" --version 2>&1 | tr -d '\r')
  [ "$out" = "cardtool (Kovo Card Generator) $version" ] || bad "$label: the installed cardtool.exe --version says '$out'"
  out=$(cd "$dir" && "$wine_run" "$window_check" "$captions" 30 "$exe_win" 2>&1 | tr -d '\r')
  echo "$label: the installed program: $out"
  [[ $out == window* ]] || bad "$label: the installed program's window did not come up"

  # The entry's QuietUninstallString (checked above). The uninstaller copies itself to %TEMP% and
  # runs from there: wait for the folder and the entry to go.
  t0=$(date +%s)
  status=0
  (cd "$work" && "$wine_run" "$uninstaller_win" /S >/dev/null 2>&1) || status=$?
  ((status == 0)) || bad "$label: the silent uninstall ended with $status"
  local i
  for ((i = 0; i < 300; i++)); do
    [ -e "$dir" ] || [ -n "$(reg_values "$root\\$key")" ] || break
    sleep 0.1
  done
  echo "$label: removed in $(($(date +%s) - t0)) s"
  [ ! -e "$dir" ] || bad "$label: left behind: $(find "$dir" | tr '\n' ' ')"
  [ ! -e "$shortcut" ] || bad "$label: the Start menu entry is left behind"
  [ -z "$(reg_values "$root\\$key")" ] || bad "$label: the uninstall entry is left behind"
}

install_and_remove user ""
install_and_remove all "" /ALLUSERS
# A folder of the user's choice, with a name outside ASCII. /D= takes the rest of the command line
# as it stands, unquoted, and Wine quotes an argument that holds a space: the folder goes in words.
LC_ALL=C.UTF-8 install_and_remove user 'C:\Programmi àèì\Kovo' '/D=C:\Programmi' 'àèì\Kovo'

((fail == 0)) && echo "the installer installs, starts and removes the program, for the user, for all users and in a folder given"
exit $fail
