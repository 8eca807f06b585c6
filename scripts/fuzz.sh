#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (optimised with debug info, AddressSanitizer) and runs each for
# FUZZ_SECONDS (default 60) on a working copy of its seed corpus, then prints the runs per second of each.
# Extra arguments go to every fuzzer. BUILD_DIR picks the build tree (default build-fuzz); FUZZ_TARGETS
# limits the run ("packet_jsonrpc ..."); FUZZ_JOBS caps the parallel compile jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}

# -O2 -g without NDEBUG: fast enough to reach deep paths, and the assertions stay armed.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
    -DLUMI_SANITIZER=address -DLUMI_FUZZ=ON -DLUMI_BUILD_TESTS=ON
# A smaller quarantine than ASan's 256 MiB keeps freed memory warm between inputs (several times the
# runs per second for the allocation-heavy targets); a use after free within one input still shows.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
targets=${FUZZ_TARGETS:-$(cd "$root/tests/fuzz/corpus" && ls)}
for t in $targets; do
    cmake --build "$build" -j "$jobs" --target "fuzz_$t"
done
summary=()
for t in $targets; do
    work="$build/fuzz-corpus/$t"
    log="$build/fuzz-$t.log"
    mkdir -p "$work"
    echo "== fuzz_$t for ${seconds}s"
    status=0
    "$build/tests/fuzz/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" -max_total_time="$seconds" \
        -artifact_prefix="$build/fuzz-artifacts-$t-" "$@" 2>&1 | tee "$log" || status=$?
    # libFuzzer ends a clean run with "Done <runs> runs in <seconds> second(s)".
    rate=$(awk '/^Done [0-9]+ runs in [0-9]+ second/ { s = ($5 > 0) ? $5 : 1; printf "%d", $2 / s }' "$log")
    summary+=("$(printf '%-20s %10s runs/s' "$t" "${rate:-n/a}")")
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$t failed (exit $status); see $log"
        printf '%s\n' "${summary[@]}"
        exit "$status"
    fi
done
echo "== runs per second (one core)"
printf '%s\n' "${summary[@]}"
