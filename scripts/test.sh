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
# A test passes on its first run, on a loaded machine too, or the suite fails: no test is run twice.
# Many tests wait on timers, peers and X servers part of the time: under AddressSanitizer two more than
# the cores keep a small machine busy (on eight cores, twice as many made the whole-program tests miss
# their waits). ThreadSanitizer's are busy enough with one per core.
test_jobs=$jobs
if [ "$sanitizer" = address ]; then
    test_jobs=$((jobs + 2))
fi
ctest --output-on-failure -j "$test_jobs" --timeout 600 "$@"
