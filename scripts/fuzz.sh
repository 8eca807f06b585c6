#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer) and runs each for FUZZ_SECONDS (default 60)
# on a working copy of its seed corpus. Extra arguments go to every fuzzer.
# BUILD_DIR picks the build tree (default build-fuzz); FUZZ_TARGETS limits the run ("packet_jsonrpc ...").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DLUMI_SANITIZER=address -DLUMI_FUZZ=ON -DLUMI_BUILD_TESTS=ON
targets=${FUZZ_TARGETS:-$(cd "$root/tests/fuzz/corpus" && ls)}
for t in $targets; do
    cmake --build "$build" -j "$(nproc)" --target "fuzz_$t"
done
for t in $targets; do
    work="$build/fuzz-corpus/$t"
    mkdir -p "$work"
    echo "== fuzz_$t for ${seconds}s"
    "$build/tests/fuzz/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" -max_total_time="$seconds" \
        -artifact_prefix="$build/fuzz-artifacts-$t-" "$@"
done
