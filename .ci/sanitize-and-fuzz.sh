#!/usr/bin/env bash
# CI: the test suite built with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer,
# halting on the first report; then every fuzz target for a short fixed time from its seeds.
# Any report, failed test or finding fails, after both halves have run.
#   .ci/sanitize-and-fuzz.sh [build-dir]     (default: build-san)
# KOVO_JOBS (default 2) sets build and test parallelism; KOVO_FUZZ_SECONDS (default 43) the
# time per fuzz target (seven targets: about five minutes in all); CXX_SAN (default clang++) the compiler of the sanitized tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(mkdir -p "${1:-build-san}" && cd "${1:-build-san}" && pwd)
jobs=${KOVO_JOBS:-2}
fuzz_seconds=${KOVO_FUZZ_SECONDS:-43}
cxx=${CXX_SAN:-clang++}
cc=${cxx/clang++/clang}
cc=${cc/g++/gcc}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/.ci/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen

start=$(date +%s)
stamp() { echo "== $(( $(date +%s) - start ))s: $*"; }

stamp "sanitized test suite ($cxx)"
CC=$cc CXX=$cxx cmake -S "$root" -B "$build/tests" -DKOVO_SANITIZE=ON -DKOVO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build/tests" -j"$jobs"
stamp "running the tests"
tests_ok=1
ctest --test-dir "$build/tests" --output-on-failure -j"$jobs" || tests_ok=0

stamp "fuzz targets (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S "$root" -B "$build/fuzz" -DKOVO_BUILD_FUZZ=ON -DKOVO_BUILD_TESTS=OFF \
  -DKOVO_BUILD_GUI=OFF -DKOVO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build/fuzz" -j"$jobs"
stamp "fuzzing ${fuzz_seconds}s per target"
fuzz_ok=1
"$root/fuzz/run.sh" "$build/fuzz" "$fuzz_seconds" || fuzz_ok=0
stamp "done: tests $([ $tests_ok = 1 ] && echo passed || echo FAILED), fuzzing $([ $fuzz_ok = 1 ] && echo clean || echo FOUND FAULTS)"
[ $tests_ok = 1 ] && [ $fuzz_ok = 1 ]
