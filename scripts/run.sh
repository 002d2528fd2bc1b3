#!/usr/bin/env bash
# Sets up, builds and starts Kovo Card Generator. It builds what README.md names in build/: the
# program, its desktop icon (so that `cmake --install build` works) and cardtool.
# KOVO_JOBS (default: all cores) sets the build's parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KOVO_JOBS:-$(nproc)}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$jobs"
exec "$root/build/ui/kovo-card-generator" "$@"
