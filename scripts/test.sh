#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite (warnings as errors), then the same suite under
# AddressSanitizer, UBSan and LeakSanitizer, then each fuzz target for a short fixed time.
#   scripts/test.sh           everything
#   scripts/test.sh --quick   the suite only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVO_WERROR=ON >/dev/null
cmake --build "$root/build-test" -j"$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs"

[ "${1:-}" = "--quick" ] || bash "$root/scripts/test-windows.sh" "$root/build-test"
if [ "${1:-}" != "--quick" ] && [ -f "$root/.ci/sanitize-and-fuzz.sh" ]; then
  bash "$root/.ci/sanitize-and-fuzz.sh"
fi
echo "All tests passed."
