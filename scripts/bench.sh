#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (all, or the ones named), printing their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_SANITIZER=none -DLUMI_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    names=(usb_transport_throughput)
fi
for name in "${names[@]}"; do
    echo "== $name"
    "$build/bench/$name"
done
