#!/usr/bin/env bash
# Runs scripts/fuzz.sh on stand-in fuzzers (FUZZ_PROGRAMS), so nothing is built and nothing is fuzzed.
# Each stand-in records its arguments and ASAN_OPTIONS, prints libFuzzer's closing line and exits 0,
# or, when its target is listed in STUB_FINDINGS, prints a finding's summary and exits as libFuzzer
# does on running out of memory. A finding must not stop the targets after it, and every finding must
# be named at the end.
# usage: fuzz_script_test.sh <scripts/fuzz.sh>
set -uo pipefail

script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

mkdir -p "$work/bin"
cat >"$work/bin/stub" <<'EOF'
#!/usr/bin/env bash
t=${0##*/fuzz_}
{
    printf 'ASAN_OPTIONS=%s\n' "$ASAN_OPTIONS"
    printf '%s\n' "$@"
} >"$STUB_RECORDS/$t"
case " $STUB_FINDINGS " in
*" $t "*)
    echo "==1== ERROR: libFuzzer: out-of-memory (used: 600Mb; exceeds: 512Mb)"
    echo "SUMMARY: libFuzzer: out-of-memory"
    exit 71
    ;;
esac
echo "Done 1200 runs in 4 second(s)"
EOF
chmod +x "$work/bin/stub"
targets="classic_core packet_jsonrpc json discovery"
for t in $targets; do
    ln -s stub "$work/bin/fuzz_$t"
done

# run <case name> <findings> [fuzzer arguments...]: the script's output in $work/<case>.out, its
# exit status in $status, the stand-ins' records in $work/<case>/.
run() {
    local name=$1 findings=$2
    shift 2
    mkdir -p "$work/$name"
    STUB_RECORDS="$work/$name" STUB_FINDINGS="$findings" FUZZ_PROGRAMS="$work/bin" \
        BUILD_DIR="$work/build-$name" FUZZ_TARGETS="$targets" FUZZ_SECONDS=4 \
        ASAN_OPTIONS=detect_leaks=0 bash "$script" "$@" >"$work/$name.out" 2>&1
    status=$?
}

# --- every target clean ---
run clean "" -seed=1
[ "$status" -eq 0 ] || fail "clean run: exit $status, expected 0"
for t in $targets; do
    grep -Eq "^$t +300 runs/s$" "$work/clean.out" || fail "clean run: no runs per second for $t"
done
! grep -q "failed" "$work/clean.out" || fail "clean run: reports a failure"
record=$work/clean/packet_jsonrpc
for line in -max_total_time=4 -rss_limit_mb=512 -max_len=$((0x200000 + 64)) \
    "-artifact_prefix=$work/build-clean/fuzz-artifacts-packet_jsonrpc-"; do
    grep -qxF -- "$line" "$record" || fail "clean run: packet_jsonrpc did not get $line"
done
[ "$(tail -n 1 "$record")" = "-seed=1" ] || fail "clean run: the caller's argument does not come last"
# The stack depth that keeps ASan's stack store bounded, and the caller's options after the script's.
grep -qx "ASAN_OPTIONS=quarantine_size_mb=32:malloc_context_size=2:detect_leaks=0" "$record" ||
    fail "clean run: $(head -n 1 "$record")"

# --- findings in the second and the last target ---
run findings "packet_jsonrpc discovery"
[ "$status" -eq 1 ] || fail "run with findings: exit $status, expected 1"
for t in $targets; do
    [ -e "$work/findings/$t" ] || fail "run with findings: $t was not fuzzed"
done
failed=$(sed -n '/^== failed/,$p' "$work/findings.out")
grep -qx "== failed: 2 of 4" <<<"$failed" || fail "run with findings: no count of the failures"
for t in packet_jsonrpc discovery; do
    grep -Eq "^$t +exit 71: libFuzzer: out-of-memory; see $work/build-findings/fuzz-$t.log$" \
        <<<"$failed" || fail "run with findings: the finding in $t is not named"
done
! grep -Eq "^(classic_core|json) " <<<"$failed" || fail "run with findings: a clean target is named"
grep -Eq "^json +300 runs/s$" "$work/findings.out" || fail "run with findings: no runs per second for json"
grep -Eq "^packet_jsonrpc +n/a runs/s$" "$work/findings.out" ||
    fail "run with findings: a runs-per-second figure for the target that failed"

if [ "$failures" -ne 0 ]; then
    for name in clean findings; do
        echo "--- output of the $name run"
        cat "$work/$name.out"
    done
    exit 1
fi
echo "fuzz.sh: all targets run, findings listed, exit status and arguments as expected"
