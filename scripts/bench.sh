#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizer, no tests) and runs each one, printing its figures.
# BUILD_DIR picks the build tree; extra arguments go to every benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_SANITIZER=none \
    -DLUMI_BUILD_TESTS=OFF -DLUMI_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
while IFS= read -r benchmark; do
    [ -n "$benchmark" ] || continue
    echo "== $(basename "$benchmark")"
    if ! "$benchmark" "$@"; then
        echo "== $(basename "$benchmark") FAILED"
        status=1
    fi
done < "$build/bench/benchmarks.txt"
exit $status
