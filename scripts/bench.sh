#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each on one CPU, printing their figures.
# BUILD_DIR picks the build tree (default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_SANITIZER=none \
    -DLUMI_BUILD_TESTS=OFF -DLUMI_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    taskset -c 0 "$b"
done
