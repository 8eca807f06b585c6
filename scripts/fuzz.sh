#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (optimised with debug info, AddressSanitizer) and runs each for
# FUZZ_SECONDS (default 60) on a working copy of its seed corpus, then prints the runs per second of each.
# An input that takes longer than 2 s or grows the process beyond 512 MiB is a finding like a crash: a
# peer can send it again and again. A framed target may get inputs as long as the largest message its
# reader accepts. A finding in one target does not stop the others: every target runs, the failures are
# listed at the end and the script then exits with 1. Extra arguments go to every fuzzer (after ours, so
# they win); so does ASAN_OPTIONS (after ours). BUILD_DIR picks the build tree (default build-fuzz);
# FUZZ_TARGETS limits the run ("packet_jsonrpc ..."); FUZZ_JOBS caps the parallel compile jobs (default:
# all cores). FUZZ_PROGRAMS names a directory of fuzzers built already (fuzz_<target>): they run as they
# are, nothing is installed or built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=${BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=${FUZZ_TARGETS:-$(cd "$root/tests/fuzz/corpus" && ls)}

if [ -z "${FUZZ_PROGRAMS:-}" ]; then
    bash "$root/scripts/install-deps.sh"
    # The same compiler cache as the tests' trees (scripts/test.sh), so CI and a second clone build quickly.
    launcher=()
    if command -v ccache >/dev/null; then
        export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true \
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    # -O2 -g without NDEBUG: fast enough to reach deep paths, and the assertions stay armed.
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
        -DLUMI_SANITIZER=address -DLUMI_FUZZ=ON -DLUMI_BUILD_TESTS=ON "${launcher[@]}"
    # One build of all the targets, so the compile jobs of one overlap the links of another.
    programs=()
    for t in $targets; do
        programs+=("fuzz_$t")
    done
    cmake --build "$build" -j "$jobs" --target "${programs[@]}"
fi
bin=${FUZZ_PROGRAMS:-$build/tests/fuzz}

# A smaller quarantine than ASan's 256 MiB keeps freed memory warm between inputs (several times the
# runs per second for the allocation-heavy targets); a use after free within one input still shows.
# Allocation and free stacks of two frames (the allocator and its caller): ASan keeps every distinct
# stack for the life of the process, and beyond the first frames the frame-pointer walk through the
# system's libraries (jsoncpp, Qt, libstdc++, built without frame pointers) reads stack data as return
# addresses, so nearly every input adds new "stacks" and the store grew by megabytes a second until the
# memory limit ended a run that had found nothing. A finding's input replays from its file with the
# full stacks (run the fuzzer on that file alone).
export ASAN_OPTIONS="quarantine_size_mb=32:malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# The longest input of a target: its reader's message cap plus the target's own header bytes; 0 leaves
# libFuzzer's default for the targets whose input has no frame.
max_len() {
    case "$1" in
    classic_admin) echo $((5 * 1024 * 1024)) ;;             # an admin block
    classic_framing) echo $((5 * 1024 * 1024 + 16)) ;;      # an admin or data block behind its header
    session_cipher) echo $((5 * 1024 * 1024 + 1)) ;;        # a key or message text in an admin block
    classic_core) echo 65535 ;;                             # a core message
    secure_frames) echo $((65535 + 16)) ;;                  # a secure control frame
    packet_jsonrpc) echo $((0x200000 + 64)) ;;              # a packet's body
    device_certificate) echo $((0x200000 + 64)) ;;          # fields of one packet's body
    dataplane_stream) echo $((0x100000 + 64)) ;;            # a data-plane frame
    button_control) echo $((1024 * 1024 + 64)) ;;           # a control message's body
    qlp_receiver | data_client) echo $((1024 * 1024 + 64)) ;; # a mirroring message
    discovery) echo $((1 + 64 * (3 + 512))) ;;              # the most datagrams the target sends
    *) echo 0 ;;
    esac
}
summary=()
failed=()
for t in $targets; do
    work="$build/fuzz-corpus/$t"
    log="$build/fuzz-$t.log"
    mkdir -p "$work"
    echo "== fuzz_$t for ${seconds}s"
    status=0
    # Every seed stays in the corpus, even one that adds no coverage: what makes a seed worth keeping
    # often happens in a library the fuzzer cannot see (Qt's XML reader, the crypto libraries).
    limits=(-timeout=2 -rss_limit_mb=512 -keep_seed=1)
    len=$(max_len "$t")
    [ "$len" -gt 0 ] && limits+=(-max_len="$len")
    "$bin/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" -max_total_time="$seconds" \
        "${limits[@]}" -artifact_prefix="$build/fuzz-artifacts-$t-" "$@" 2>&1 | tee "$log" || status=$?
    # libFuzzer ends a clean run with "Done <runs> runs in <seconds> second(s)".
    rate=$(awk '/^Done [0-9]+ runs in [0-9]+ second/ { s = ($5 > 0) ? $5 : 1; printf "%d", $2 / s }' "$log")
    summary+=("$(printf '%-20s %10s runs/s' "$t" "${rate:-n/a}")")
    if [ "$status" -ne 0 ]; then
        # The finding's kind from its report ("SUMMARY: libFuzzer: out-of-memory", "...: deadly signal").
        what=$(sed -n 's/^SUMMARY: //p' "$log" | head -n 1)
        failed+=("$(printf '%-20s exit %d: %s; see %s' "$t" "$status" "${what:-no report}" "$log")")
        echo "fuzz_$t failed (exit $status); the other targets still run"
    fi
done
echo "== runs per second (one core)"
printf '%s\n' "${summary[@]}"
if [ "${#failed[@]}" -gt 0 ]; then
    echo "== failed: ${#failed[@]} of $(echo $targets | wc -w)"
    printf '%s\n' "${failed[@]}"
    exit 1
fi
