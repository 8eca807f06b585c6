#!/usr/bin/env bash
# Runs the test suite (scripts/test.sh, with the same environment and ctest arguments) while stress-ng
# keeps every core busy, as on a user's machine that is doing something else, then names each test that
# failed. A test must pass here on its first run just as on a quiet machine. For developers; not part of
# the CI run. The build runs first without the load, so the load falls on the tests alone.
#
# Usage: [LUMI_SANITIZER=thread] [BUILD_TARGET=...] bash scripts/test-under-load.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v stress-ng >/dev/null; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends stress-ng
fi

# Builds everything the run needs; -N only lists the tests.
bash "$root/scripts/test.sh" -N "$@" >/dev/null

stress_pid=
stop_stress() {
    if [ -n "$stress_pid" ]; then
        kill "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
}
trap stop_stress EXIT
stress-ng --cpu "$(nproc)" --quiet &
stress_pid=$!
echo "stress-ng keeps $(nproc) cores busy (load average now: $(cut -d' ' -f1 /proc/loadavg))"

status=0
log=$(mktemp /tmp/test-under-load.XXXXXX)
bash "$root/scripts/test.sh" "$@" 2>&1 | tee "$log" || status=$?
stop_stress
stress_pid=

failed=$(grep -E '^[[:space:]]*[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run|Child aborted|ILLEGAL|OTHER_FAULT|Subprocess killed)' "$log" |
    sed -E 's/^[[:space:]]*[0-9]+ - ([^ ]+).*\((.*)\).*/\1 (\2)/' || true)
rm -f "$log"
if [ "$status" -ne 0 ]; then
    echo "Failed under load:"
    if [ -n "$failed" ]; then
        sed 's/^/  /' <<<"$failed"
    else
        echo "  (the build or the run itself; see above)"
    fi
else
    echo "Every test passed under load."
fi
exit "$status"
