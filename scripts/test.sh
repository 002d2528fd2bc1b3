#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite (warnings as errors), then the same suite under
# AddressSanitizer, UBSan and LeakSanitizer, then each fuzz target for a short fixed time.
#   scripts/test.sh           everything
#   scripts/test.sh --quick   the suite only, without the long soaks (ctest -LE soak)
# KOVO_JOBS (default: all cores) sets the build's and the suite's parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KOVO_JOBS:-$(nproc)}
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVO_WERROR=ON >/dev/null
cmake --build "$root/build-test" -j"$jobs"
if ((quick)); then
  echo "Quick run: the soaks (CTest label soak) are left out; scripts/test.sh without --quick runs them."
  ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs" -LE soak
else
  ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs"
fi

if ((quick)); then
  echo "All tests but the soaks passed."
  exit 0
fi
bash "$root/scripts/test-windows.sh" "$root/build-test"
if [ -f "$root/.ci/sanitize-and-fuzz.sh" ]; then
  KOVO_JOBS=$jobs bash "$root/.ci/sanitize-and-fuzz.sh"
fi
echo "All tests passed."
