#!/usr/bin/env bash
# Runs every fuzz target for a fixed time from its seeds and fails on any finding.
#   fuzz/run.sh <build-dir> <seconds-per-target> [target...]
# Each target grows its own scratch corpus under <build-dir>/fuzz-corpus/<target>, seeded from
# the picture corpus and our own fixtures; findings land in <build-dir>/fuzz-findings/<target>.
# KOVO_FUZZ_WORKERS=N runs N processes per target (libFuzzer's fork mode); the default 1 keeps a
# 2-core CI machine to one busy core per target. KOVO_CORPUS_DIR overrides the corpus folder;
# KOVO_FUZZ_FLAGS adds libFuzzer flags (a long campaign may pass -ignore_crashes=1 with workers).
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <seconds-per-target> [target...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
secs=$2
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
corpus=${KOVO_CORPUS_DIR:-$src/../shared/corpus}
workers=${KOVO_FUZZ_WORKERS:-1}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_bmp fuzz_bmp_roundtrip fuzz_ico fuzz_wmf_load fuzz_emf_load fuzz_wmf fuzz_emf)

# Seed folders and files of each target; missing ones are passed over.
seeds_of() {
  case $1 in
    fuzz_bmp|fuzz_bmp_roundtrip) echo "$corpus/bmp/g $corpus/bmp/q $corpus/bmp/b $corpus/bmp/x $src/fuzz/seeds/bmp $src/resources/card_template.bmp $src/resources/about.bmp" ;;
    fuzz_ico) echo "$src/fuzz/seeds/ico $src/resources/kovo.ico" ;;
    fuzz_wmf|fuzz_wmf_load) echo "$corpus/wmf $corpus/wmf-bad $src/fuzz/seeds/wmf" ;;
    fuzz_emf|fuzz_emf_load) echo "$corpus/emf $corpus/emf-bad $src/fuzz/seeds/emf" ;;
    *) echo "" ;;
  esac
}
max_len_of() {
  case $1 in
    fuzz_wmf) echo 131072 ;;
    fuzz_emf) echo 262144 ;;
    # Loading costs by the file's length: short inputs reach the header and record checks ten
    # times as often.
    fuzz_wmf_load|fuzz_emf_load) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

# Fontconfig (under Qt's text drawing) loses a few bytes on first use; the suppressions name
# only third-party libraries.
supp="$src/.ci/lsan.supp"
if [ -z "${LSAN_OPTIONS:-}" ] && [ -f "$supp" ]; then export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"; fi

[ -d "$corpus" ] || echo "note: no picture corpus at $corpus; seeding from our own fixtures only"

status=0
summary=()
for t in "${targets[@]}"; do
  bin=$(find "$build/fuzz" -type f -name "$t" -perm -u+x 2>/dev/null | head -n 1)
  if [ -z "$bin" ]; then
    echo "== $t: not built, skipped"
    summary+=("$t: not built")
    continue
  fi
  work="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  mkdir -p "$work" "$findings"
  for s in $(seeds_of "$t"); do
    if [ -d "$s" ]; then
      find "$s" -maxdepth 1 -type f -exec cp -n {} "$work/" \;
    elif [ -f "$s" ]; then
      cp -n "$s" "$work/"
    fi
  done
  log="$build/fuzz-findings/$t.log"
  opts=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=1024
        -max_len="$(max_len_of "$t")" -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$workers" -gt 1 ] && opts+=(-fork="$workers")
  # shellcheck disable=SC2206
  [ -n "${KOVO_FUZZ_FLAGS:-}" ] && opts+=($KOVO_FUZZ_FLAGS)
  echo "== $t: ${secs}s, $workers worker(s), corpus $work"
  start=$(date +%s)
  run_target() {  # <log> <libFuzzer arguments...>
    local to=$1
    shift
    ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
      "$bin" "$@" >"$to" 2>&1
  }
  run_target "$log" "${opts[@]}" "$work"
  rc=$?
  # LeakSanitizer's own tracer can crash while it stops the threads for a leak check ("Tracer
  # caught signal 11"); it then writes whatever input it had, often an empty one. That is no
  # finding of ours only if each input it left runs clean on its own, leak check included; the
  # target then runs once more for its whole time, and that run decides.
  if [ $rc -ne 0 ] && grep -q 'LeakSanitizer has encountered a fatal error' "$log"; then
    clean=1
    for a in "$findings"/*; do
      [ -f "$a" ] || continue
      run_target "$log.rerun" "$a" || clean=0
    done
    if [ $clean = 1 ]; then
      echo "!! $t: LeakSanitizer's tracer failed; its input runs clean alone, so the target runs again"
      mv "$log" "$log.tracer-fault"
      rm -f "$findings"/*
      run_target "$log" "${opts[@]}" "$work"
      rc=$?
    else
      echo "!! $t: an input LeakSanitizer's tracer left fails alone too: $log.rerun"
    fi
  fi
  took=$(( $(date +%s) - start ))
  # Executions: the final stats line of a single process, or the last progress line of fork mode.
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  if [ "$execs" = 0 ]; then
    execs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  fi
  found=$(find "$findings" -type f | wc -l)
  if [ $rc -ne 0 ] || [ "$found" -ne 0 ]; then
    echo "!! $t: FINDING (exit $rc); artifacts in $findings, log $log"
    grep -E 'ERROR|SUMMARY|FUZZ FINDING|runtime error|Test unit written|#[0-9]+ 0x' "$log" | head -n 40
    summary+=("$t: FINDING after ${took}s, ${execs:-?} execs")
    status=1
  else
    summary+=("$t: ok, ${took}s, ${execs:-?} execs, corpus $(find "$work" -type f | wc -l) files")
  fi
done

echo "== fuzz summary"
for line in "${summary[@]}"; do echo "   $line"; done
exit $status
