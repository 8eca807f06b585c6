#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizer, no tests) and runs each one, printing its figures.
# BUILD_DIR picks the build tree; extra arguments go to every benchmark. Ends with status 0 only when
# every benchmark ran and met every target it printed; otherwise it names the ones that did not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-bench}

# The same compiler cache as the tests' trees (scripts/test.sh), so a second clone builds quickly.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true \
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_SANITIZER=none \
    -DLUMI_BUILD_TESTS=OFF -DLUMI_BUILD_BENCH=ON "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Exit status of a benchmark that ran but missed a printed target (bench/Targets.h).
target_missed=3
missed=()
failed=()
started=$SECONDS
while IFS= read -r benchmark; do
    [ -n "$benchmark" ] || continue
    name=$(basename "$benchmark")
    echo "== $name"
    benchmark_status=0
    "$benchmark" "$@" </dev/null || benchmark_status=$?
    if [ "$benchmark_status" -eq "$target_missed" ]; then
        echo "== $name MISSED a target"
        missed+=("$name")
    elif [ "$benchmark_status" -ne 0 ]; then
        echo "== $name FAILED (status $benchmark_status)"
        failed+=("$name")
    fi
done < "$build/bench/benchmarks.txt"

echo "== benchmarks ran for $((SECONDS - started)) s"
status=0
if [ ${#missed[@]} -gt 0 ]; then
    echo "== targets missed by: ${missed[*]}"
    status=1
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "== failed to run: ${failed[*]}"
    status=1
fi
[ $status -ne 0 ] || echo "== every target met"
exit $status
