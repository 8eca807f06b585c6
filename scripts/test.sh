#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, and runs all tests.
# LUMI_SANITIZER=thread selects ThreadSanitizer instead; BUILD_DIR picks the build tree; BUILD_TARGET
# builds one target instead of everything (with ctest arguments that select its tests, e.g. -L threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

sanitizer=${LUMI_SANITIZER:-address}
build=${BUILD_DIR:-$root/build-tests-$sanitizer}
jobs=$(nproc)

# A compiler cache, where installed, serves the same sources from any clone or build tree: paths are
# hashed relative to the clone and the build tree's own path is left out.
launcher=()
if command -v ccache >/dev/null; then
    # The tests' precompiled headers are cached too (ccache needs to be told their time stamps don't matter).
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true \
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The tests' trees keep line tables and function names (-g1), all a sanitizer report needs; full
# debug information only adds time to every compile and link.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DLUMI_SANITIZER="$sanitizer" -DLUMI_BUILD_TESTS=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
cd "$build"
# A few end-to-end tests measure stalls and latencies; on a shared, loaded machine one of them can miss
# its bound once, so a failed test gets one more run before the suite fails.
# The tests that passed only on their second run are named at the end, so a flaky test is seen.
log="$build/ctest-last.log"
status=0
# Many tests wait on timers, peers and X servers part of the time: under AddressSanitizer two more than
# the cores keep a small machine busy (on eight cores, twice as many made the whole-program tests miss
# their waits). ThreadSanitizer's are busy enough with one per core.
test_jobs=$jobs
if [ "$sanitizer" = address ]; then
    test_jobs=$((jobs + 2))
fi
ctest --output-on-failure -j "$test_jobs" --timeout 600 --repeat until-pass:2 "$@" 2>&1 | tee "$log" || status=$?
flaky=$(awk 'match($0, /Test +#[0-9]+: [^ ]+/) {
        name = substr($0, RSTART, RLENGTH); sub(/.*: /, "", name)
        if ($0 ~ /\*\*\*/) failed[name] = 1; else if ($0 ~ / Passed/ && name in failed) print name
    }' "$log" | sort -u)
if [ -n "$flaky" ]; then
    echo "Passed only on their second run:"
    printf '  %s\n' $flaky
fi
exit "$status"
