#!/usr/bin/env bash
# The Windows installer under Wine, in the prefix windows_prefix.sh makes afresh: its version
# information; a silent install for the user (the default), the files, the Start menu entry and
# the uninstall entry it makes; cardtool.exe and the program started from the installed folder
# (the program's main window must appear: window_check.exe); a silent uninstall through the
# entry's QuietUninstallString that leaves no file, no shortcut and no entry. Then the same for
# all users (/ALLUSERS: Program Files, HKLM), which Wine's user, an administrator, may do.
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
# The values of a registry key as NAME<tab>TYPE<tab>VALUE lines; nothing when it is missing.
reg_values() {
  wine reg query "$1" | sed -nE 's/^    ([^ ]+)    (REG_[A-Z_]+)    ?(.*)$/\1\t\2\t\3/p'
}
value_of() { awk -F'\t' -v n="$2" '$1 == n {print $3}' <<<"$1"; }

# install-and-remove MODE SWITCHES...: MODE is "user" or "all".
install_and_remove() {
  local mode=$1
  shift
  local root programs_var start_menu_var hive other
  if [ "$mode" = user ]; then
    root=HKCU other=HKLM programs_var='%LOCALAPPDATA%\Programs' start_menu_var='%APPDATA%'
  else
    root=HKLM other=HKCU programs_var='%ProgramFiles%' start_menu_var='%ProgramData%'
  fi
  local want_dir_win
  want_dir_win="$(wine cmd /c echo "$programs_var")\\$name"
  local shortcut
  shortcut="$(unix_path "$(wine cmd /c echo "$start_menu_var")")/Microsoft/Windows/Start Menu/Programs/$name.lnk"
  local t0=$(date +%s)
  local status=0
  (cd "$work" && "$wine_run" "$installer" /S "$@" >/dev/null 2>&1) || status=$?
  ((status == 0)) || { bad "$mode: the silent install ended with $status"; return; }
  echo "$mode: installed in $(($(date +%s) - t0)) s"

  local values dir_win dir
  values=$(reg_values "$root\\$key")
  [ -n "$values" ] || { bad "$mode: no uninstall entry under $root\\$key"; return; }
  [ -z "$(reg_values "$other\\$key")" ] || bad "$mode: an uninstall entry under $other too"
  dir_win=$(value_of "$values" InstallLocation)
  [ "$dir_win" = "$want_dir_win" ] || bad "$mode: installed in '$dir_win', not in '$want_dir_win'"
  dir=$(unix_path "$dir_win")
  local files
  files=$(cd "$dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$files" = "./README.txt ./cardtool.exe ./kovo-card-generator.exe ./uninstall.exe " ] ||
    bad "$mode: the installed files are: $files"
  [ -f "$shortcut" ] || bad "$mode: no Start menu entry at $shortcut"

  local exe_win="$dir_win\\kovo-card-generator.exe" uninstaller_win="$dir_win\\uninstall.exe"
  local kb=$(( ($(cat "$dir"/* | wc -c) + 1023) / 1024 ))
  local row expected
  for row in "DisplayName	REG_SZ	$name" "DisplayVersion	REG_SZ	$version" "Publisher	REG_SZ	$publisher" \
             "DisplayIcon	REG_SZ	$exe_win,0" "UninstallString	REG_SZ	\"$uninstaller_win\"" \
             "QuietUninstallString	REG_SZ	\"$uninstaller_win\" /S" "NoModify	REG_DWORD	0x1" \
             "NoRepair	REG_DWORD	0x1"; do
    grep -qxF "$row" <<<"$values" || bad "$mode: no value '$row' in the entry; it holds:"$'\n'"$values"
  done
  local size
  size=$(value_of "$values" EstimatedSize)
  if [ -z "$size" ] || (( size < kb * 9 / 10 || size > kb * 11 / 10 + 4 )); then
    bad "$mode: EstimatedSize is '$size' KB, the files take $kb KB"
  fi

  local out
  out=$(cd "$work" && "$wine_run" "$dir/cardtool.exe" --version 2>&1 | tr -d '\r')
  [ "$out" = "cardtool (Kovo Card Generator) $version" ] || bad "$mode: the installed cardtool.exe --version says '$out'"
  out=$(cd "$dir" && "$wine_run" "$window_check" "$captions" 30 "$exe_win" 2>&1 | tr -d '\r')
  echo "$mode: the installed program: $out"
  [[ $out == window* ]] || bad "$mode: the installed program's window did not come up"

  # The uninstaller copies itself to %TEMP% and runs from there: wait for the folder to go.
  local quiet exe args
  quiet=$(value_of "$values" QuietUninstallString)
  exe=${quiet#\"} exe=${exe%%\"*} args=${quiet##*\" }
  t0=$(date +%s)
  status=0
  (cd "$work" && "$wine_run" "$exe" $args >/dev/null 2>&1) || status=$?
  ((status == 0)) || bad "$mode: the silent uninstall ended with $status"
  local i
  for ((i = 0; i < 300; i++)); do
    [ -e "$dir" ] || [ -n "$(reg_values "$root\\$key")" ] || break
    sleep 0.1
  done
  echo "$mode: removed in $(($(date +%s) - t0)) s"
  [ ! -e "$dir" ] || bad "$mode: left behind: $(find "$dir" | tr '\n' ' ')"
  [ ! -e "$shortcut" ] || bad "$mode: the Start menu entry is left behind"
  [ -z "$(reg_values "$root\\$key")" ] || bad "$mode: the uninstall entry is left behind"
}

install_and_remove user
install_and_remove all /ALLUSERS

((fail == 0)) && echo "the installer installs, starts and removes the program, for the user and for all users"
exit $fail
