#!/usr/bin/env bash
# Framed connection throughput over loopback against plain socket reads and writes.
# Prints one line per block size: framed and plain MB/s (median of 5 runs) and their ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_SANITIZER=none \
    -DLUMI_BUILD_TESTS=OFF -DLUMI_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_connection >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/bench_connection"
