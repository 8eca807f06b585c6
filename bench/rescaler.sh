#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and times the rescaler against the scaling library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_BUILD_BENCH=ON -DLUMI_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_rescaler -j "$(nproc)"
"$build/bench/bench_rescaler"
