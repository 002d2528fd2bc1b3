#!/usr/bin/env bash
# By hand: fresh metafile mutants through cardtool.exe under Wine, each as the card's photo
# (92x116), at 4000x3000, at the picture's own size and in a compose. Every run must end within
# 60 s with a picture or "Metafile is not valid", at most 1 GB at the photo's size and 1.5 GB at
# 4000x3000. Prints a table of every run (tsv) and a summary; exits 1 when any run failed.
#   tests/windows/metafile_mutants_cardtool.sh BUILD_WINDOWS SEED COUNT OUT_DIR [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 seed=$2 count=$3 out=$4 jobs=${5:-4}
# The build's prefix and pinned fonts, as the tests see them (cmake/wine-run.sh).
export KOVO_WINEPREFIX=${KOVO_WINEPREFIX:-$build/wine-prefix}
export KOVO_WINE_FONTCONFIG=${KOVO_WINE_FONTCONFIG:-$build/tests/fonts/fonts.conf}
export WINEPREFIX=$KOVO_WINEPREFIX FONTCONFIG_FILE=$KOVO_WINE_FONTCONFIG WINEARCH=win32 WINEDEBUG=-all
run=$root/cmake/wine-run.sh
mkdir -p "$out/mutants" "$out/runs"
"$run" cmd /c exit >/dev/null 2>&1 || true
wineserver -p 60 2>/dev/null || true
"$run" "$build/tests/windows/metafile_soak_win.exe" --write "$out/mutants" "$seed" "$count"

one() {  # mutant file, kind: prints name kind rc seconds maxrss_kb message
  local f=$1 kind=$2 name res msg
  name=$(basename "$f")
  local o="$out/runs/$name.$kind.bmp" log="$out/runs/$name.$kind.log"
  case $kind in
    card) set -- render "$f" --out "$o" --size 92x116 ;;
    large) set -- render "$f" --out "$o" --size 4000x3000 ;;
    own) set -- render "$f" --out "$o" ;;
    compose) set -- compose --first Nome --surname Cognome --photo "$f" --out "$o" ;;
  esac
  /usr/bin/time -o "$log.time" -f "%x %e %M" timeout -k 5 60 "$run" "$build/tools/cardtool.exe" "$@" >"$log" 2>&1 || true
  res=$(tail -1 "$log.time")
  msg=$(tr -d '\r' <"$log" | grep -v '^$' | tail -1 | cut -c1-80)
  rm -f "$o" "$log.time"
  [ -s "$log" ] || rm -f "$log"
  printf '%s\t%s\t%s\t%s\n' "$name" "$kind" "${res// /$'\t'}" "$msg"
}
export -f one
export out run build
ls "$out/mutants" | grep -E '\.(emf|wmf)$' | sort -V | while read -r f; do
  for k in card large own compose; do echo "$out/mutants/$f $k"; done
done | xargs -P "$jobs" -n 2 bash -c 'one "$0" "$1"' >"$out/runs.tsv"

# rc 0: a picture; rc 1 with the message: refused; 124/137: past 60 s; anything else: a crash.
awk -F'\t' '
  { n[$2]++; t = $4 + 0; m = $5 + 0
    if (t > maxt[$2]) maxt[$2] = t
    if (m > maxm[$2]) maxm[$2] = m
    limit = $2 == "card" || $2 == "compose" ? 1048576 : $2 == "large" ? 1572864 : 0
    if ($3 == 0) ok[$2]++
    else if ($3 == 1 && $6 ~ /Metafile is not valid/) bad[$2]++
    else { fail++; print "FAILED " $0 > "/dev/stderr" }
    if (limit && m > limit) { fail++; print "MEMORY " $0 > "/dev/stderr" } }
  END { for (k in n) printf "%-8s %5d runs: %5d pictures, %4d not valid; slowest %.1f s, peak %d MB\n", k, n[k], ok[k], bad[k], maxt[k], maxm[k] / 1024
        printf "%d failures\n", fail; exit fail > 0 }' "$out/runs.tsv"
