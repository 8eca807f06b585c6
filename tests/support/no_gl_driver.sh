#!/usr/bin/env bash
# Checks that the tests never bring in a GL driver: every registered test runs with Qt's GL integration
# off, and a GUI test and a whole-program run in that environment load neither Qt's xcb GL
# integration plugins nor a DRI driver (which on some hosts leaks and is unloaded before the leak check).
# Runs on an X display, in the environment the suite gives every test.
# Usage: no_gl_driver.sh CTEST BUILD_DIR GUI_TEST WHOLE_PROGRAM_TEST [TEST_FUNCTION]
set -euo pipefail
ctest=$1
build=$2
gui_test=$3
program_test=$4
program_function=${5:-}

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# 1. Every test the suite registers carries the setting, so a new test cannot go without it.
missing=$(cd "$build" && "$ctest" --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    environment = [value for p in test.get("properties", []) if p["name"] == "ENVIRONMENT" for value in p["value"]]
    if "QT_XCB_GL_INTEGRATION=none" not in environment:
        print(test["name"])
')
if [ -n "$missing" ]; then
    fail "tests without QT_XCB_GL_INTEGRATION=none in their environment:"
    echo "$missing" >&2
fi
[ "${QT_XCB_GL_INTEGRATION:-}" = none ] || fail "this check does not run in the tests' environment"

# 2. What the loader maps, in a GUI test and in the program a whole-program test starts (each process
# writes its own trace, so the program's children are seen too).
trace=$(mktemp -d)
trap 'rm -rf "$trace"' EXIT
loaded() {
    local name=$1
    shift
    mkdir "$trace/$name"
    local status=0
    QT_QPA_PLATFORM=xcb LD_DEBUG=files LD_DEBUG_OUTPUT="$trace/$name/ld" "$@" >"$trace/$name.out" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        fail "$name ended with $status:"
        tail -n 40 "$trace/$name.out" >&2
    fi
    local traces=("$trace/$name"/ld.*)
    [ -e "${traces[0]}" ] || { fail "$name left no loader trace"; return; }
    echo "$name: ${#traces[@]} processes traced"
    local drivers
    drivers=$(grep -ho 'file=[^ ]*\(xcbglintegrations/[^ ]*\|_dri\.so\)' "${traces[@]}" | sort -u || true)
    [ -z "$drivers" ] || { fail "$name loaded a GL integration or driver:"; echo "$drivers" >&2; }
}
loaded gui "$gui_test"
loaded whole-program "$program_test" ${program_function:+"$program_function"}

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "no GL integration or driver loaded"
