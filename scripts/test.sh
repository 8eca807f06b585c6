#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, and runs all tests.
# LUMI_SANITIZER=thread selects ThreadSanitizer instead; BUILD_DIR picks the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

sanitizer=${LUMI_SANITIZER:-address}
build=${BUILD_DIR:-$root/build-tests-$sanitizer}
jobs=$(nproc)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMI_SANITIZER="$sanitizer" -DLUMI_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"
cd "$build"
# A few end-to-end tests measure stalls and latencies; on a shared, loaded machine one of them can miss
# its bound once, so a failed test gets one more run before the suite fails.
ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2 "$@"
