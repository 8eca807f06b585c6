#!/usr/bin/env bash
# Runs the macOS launcher on Linux against a fake bundle, B/Contents/MacOS/<launcher> beside
# B/Contents/Resources/client.tar.gz, whose client executable is a copy of /bin/sleep. Stand-ins for
# macOS's tools come first on PATH: `open` records its arguments, `ps` lists the processes in the four
# columns of macOS (Debian's own `ps -ax` puts TIME in the fourth, and its `open` is openvt). Each case
# has a TMPDIR of its own that ends with '/', as on macOS, and runs the launcher in a session of its
# own, so a kill aimed at the wrong process group cannot reach this script.
# usage: launcher_test.sh <launcher executable>
set -uo pipefail

launcher=$(realpath "$1")
launcher_name=$(basename "$launcher")
work=$(mktemp -d)
started=() # client stand-ins this script started

cleanup() {
    local pid
    for pid in "${started[@]}"; do
        # only our own: a pid may have been reused since
        case $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") in
        "$work"*) kill -9 "$pid" ;;
        esac
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --- stand-ins for open and ps ---
fakes=$work/fakes
mkdir -p "$fakes"
cat >"$fakes/open" <<'EOF'
#!/usr/bin/env bash
# Records its arguments, each followed by a NUL, in $OPEN_RECORD (written whole, through a rename).
# OPEN_HOLD: first waits (at most 20 s) for that file to appear. OPEN_DELAY: seconds to sleep first.
if [ -n "${OPEN_HOLD:-}" ]; then
    for _ in $(seq 400); do [ -e "$OPEN_HOLD" ] && break; sleep 0.05; done
fi
[ -z "${OPEN_DELAY:-}" ] || sleep "$OPEN_DELAY"
printf '%s\0' "$@" >"$OPEN_RECORD.part" && mv "$OPEN_RECORD.part" "$OPEN_RECORD"
EOF
cat >"$fakes/ps" <<'EOF'
#!/usr/bin/env bash
# `ps -ax` as macOS prints it: a header, then PID, TT, TIME and the command with its arguments. The
# lines of $PS_EXTRA come first ("SELF" there stands for the caller's pid). Calls are counted in
# $PS_CALLS; with PS_FAIL_FROM=n the n-th call and later ones fail.
[ "$*" = "-ax" ] || { echo "fake ps: unexpected arguments: $*" >&2; exit 2; }
calls=$(( $(cat "$PS_CALLS" 2>/dev/null || echo 0) + 1 ))
echo "$calls" >"$PS_CALLS"
[ "$calls" -lt "${PS_FAIL_FROM:-1000}" ] || exit 1
echo "  PID TTY           TIME CMD"
[ -z "${PS_EXTRA:-}" ] || sed "s/SELF/$PPID/" "$PS_EXTRA"
exec /bin/ps -ax -o pid=,tty=,time=,args=
EOF
chmod +x "$fakes/open" "$fakes/ps"

# --- the client archive and the bundle ---
stage=$work/stage/lumicaster.app/Contents
mkdir -p "$stage/MacOS" "$stage/Resources/nested"
cp /bin/sleep "$stage/MacOS/lumicaster"
printf '<plist/>\n' >"$stage/Info.plist"
head -c 70000 /dev/urandom >"$stage/Resources/nested/a file with 'quotes' and spaces.bin"
archive=$work/client.tar.gz
tar -czf "$archive" -C "$work/stage" lumicaster.app

# make_bundle <folder> [archive]
make_bundle() {
    mkdir -p "$1/Contents/MacOS" "$1/Contents/Resources"
    cp "$launcher" "$1/Contents/MacOS/"
    cp "${2:-$archive}" "$1/Contents/Resources/client.tar.gz"
}
bundle=$work/B
make_bundle "$bundle"
bundle_launcher=$bundle/Contents/MacOS/$launcher_name

# --- cases ---
failures=0
case_count=0

# begin <title> [name of TMPDIR's last folder]: a fresh case with a TMPDIR of its own
begin() {
    title=$1
    case_count=$((case_count + 1))
    cdir=$work/cases/$case_count
    tmpdir=$cdir/${2:-tmp}/
    mkdir -p "$tmpdir"
    client=${tmpdir}lumicasterclient
    app=$client/lumicaster.app
    exe=$app/Contents/MacOS/lumicaster
    out=$cdir/output
    record=$cdir/open.record
    export OPEN_RECORD=$record PS_CALLS=$cdir/ps.calls
    unset OPEN_HOLD OPEN_DELAY PS_EXTRA PS_FAIL_FROM
    echo
    echo "=== $title"
}

fail() {
    echo "FAIL [$title]: $*"
    failures=$((failures + 1))
}

# run <launcher> [arguments...]: status in $status. no_tmpdir=1 runs it without TMPDIR; extra_path is
# put on PATH after the stand-ins.
run() {
    local program=$1
    shift
    local tmp=(TMPDIR="$tmpdir")
    [ "${no_tmpdir:-0}" != 1 ] || tmp=(-u TMPDIR)
    env "${tmp[@]}" PATH="$fakes:${extra_path:+$extra_path:}$PATH" \
        timeout 60 setsid -w "$program" "$@" >"$out" 2>&1
    status=$?
    sed 's/^/    | /' "$out"
    echo "    exit status $status"
}

expect_status() { [ "$status" = "$1" ] || fail "exit status $status, expected $1"; }
expect_line() { grep -Fxq -- "$1" "$out" || fail "missing line: $1"; }

# expect_open <argument>...: open ran with exactly these arguments
expect_open() {
    if [ ! -e "$record" ]; then
        fail "open did not run"
    elif ! cmp -s "$record" <(printf '%s\0' "$@"); then
        fail "open got [$(tr '\0' '|' <"$record")], expected [$(printf '%s|' "$@")]"
    fi
}
expect_no_open() { [ ! -e "$record" ] || fail "open ran"; }
wait_for_open() {
    for _ in $(seq 400); do
        [ -e "$record" ] && return
        sleep 0.05
    done
}

# The client folder holds the archive's tree with the same bytes, as Python's tarfile reads it.
expect_unpacked() {
    python3 - "$archive" "$client" <<'EOF' || fail "the client folder differs from the archive"
import os, sys, tarfile

archive, folder = sys.argv[1:3]
with tarfile.open(archive, "r:gz") as tar:
    members = {m.name.rstrip("/"): m for m in tar.getmembers()}
    found = set()
    for root, dirs, files in os.walk(folder):
        found.update(os.path.relpath(os.path.join(root, n), folder) for n in dirs + files)
    ok = set(members) == found
    if not ok:
        print("    tree differs:", sorted(set(members) ^ found))
    for name, member in members.items():
        path = os.path.join(folder, name)
        if member.isdir() != os.path.isdir(path):
            print("    kind differs:", name)
            ok = False
        elif member.isfile():
            with open(path, "rb") as f:
                if f.read() != tar.extractfile(member).read():
                    print("    bytes differ:", name)
                    ok = False
print("    unpacked folder checked against %d archive entries: %s" % (len(members), "same" if ok else "DIFFERENT"))
sys.exit(0 if ok else 1)
EOF
}

unpack_here() { mkdir -p "$client" && tar -xzf "$archive" -C "$client"; }

# start_client <path>: runs a copy of the client executable there, in the background, pid in $client_pid
start_client() {
    "$1" 1000 >/dev/null 2>&1 &
    client_pid=$!
    started+=("$client_pid")
    for _ in $(seq 400); do # until the process list shows it under its own path
        [ "$(tr '\0' ' ' 2>/dev/null <"/proc/$client_pid/cmdline")" = "$1 1000 " ] && return
        sleep 0.01
    done
    fail "the client stand-in at $1 did not start"
}

alive() {
    local state
    state=$(/bin/ps -o stat= -p "$1") || return 1
    [[ $state != Z* ]]
}

# ended <pid>: waits (at most 5 s) until the process is gone or a zombie
ended() {
    for _ in $(seq 100); do
        alive "$1" || return 0
        sleep 0.05
    done
    return 1
}

begin "fresh, no arguments: unpacked and opened; the launcher waits for open"
export OPEN_DELAY=1
run "$bundle_launcher"
expect_status 0
expect_line "Lumicaster Client Unpacker"
expect_line "INFO: Lumicaster Client folder: "
expect_line " $client"
expect_line "INFO: lumicaster can be launched!"
expect_line "INFO: Unpack command: tar -xzf '$bundle/Contents/MacOS/../Resources/client.tar.gz' -C '$client'"
expect_line "INFO: Launching Lumicaster application!"
expect_line "INFO: Launch command: open -a '$app'"
expect_open -a "$app" # already there: the launcher waited for the slow open
expect_unpacked

begin "stale folder: removed without following its links, then unpacked again"
mkdir -p "$client/lumicaster.app" "$cdir/outside"
touch "$client/marker" "$cdir/outside/keep"
ln -s "$cdir/outside" "$client/link"
run "$bundle_launcher"
expect_status 0
expect_line "WARNING: the lumicaster directory already exists and will be removed!"
[ ! -e "$client/marker" ] || fail "the marker file is still there"
[ -e "$cdir/outside/keep" ] || fail "the removal followed a link out of the folder"
expect_unpacked
expect_open -a "$app"

begin "instance running, folder removed: the instance is killed, the client unpacked and opened"
unpack_here
start_client "$exe"
old=$client_pid
rm -rf "$client"
run "$bundle_launcher"
expect_status 0
expect_line "WARNING: a lumicaster instance is already running and will be killed!"
expect_open -a "$app"
expect_unpacked
if ended "$old"; then
    wait "$old"
    killed_status=$?
    [ "$killed_status" = 137 ] || fail "the old instance ended with status $killed_status, not by signal 9"
    if kill -0 "$old" 2>/dev/null; then
        fail "kill -0 $old still succeeds"
    else
        echo "    the old instance $old was killed by signal 9; kill -0 $old fails"
    fi
else
    fail "the old instance $old still runs"
fi

begin "folder and instance: the launcher refuses"
unpack_here
start_client "$exe"
run "$bundle_launcher"
expect_status 1
expect_line "WARNING: a lumicaster instance is already running!"
expect_no_open
alive "$client_pid" || fail "the running instance was killed"
[ -e "$exe" ] || fail "the client folder was changed"

begin "no TMPDIR"
no_tmpdir=1 run "$bundle_launcher"
expect_status 1
expect_line "ERROR: memory allocation!"
expect_no_open

# Five arguments of 99 characters take 500 of the 511 characters, each with its space.
fill=()
for i in 1 2 3 4 5; do fill+=("$(printf '%099d' "$i")"); done
shown_fill=$(printf "'%s' " "${fill[@]}")
for last in bbbbbbbbbb ccccccccccc; do
    begin "arguments past 511 characters: ${#last} more characters; open runs in the background"
    export OPEN_HOLD=$cdir/release
    run "$bundle_launcher" "${fill[@]}" "$last" x
    expect_status 0
    # the launcher ended while open was still held: it did not wait for it
    [ ! -e "$record" ] || fail "open ended before it was released"
    touch "$OPEN_HOLD"
    wait_for_open
    if [ ${#last} = 10 ]; then # 511 in all: fits
        expect_line "INFO: Launch command: open -a '$app' --args $shown_fill'$last' &"
        expect_open -a "$app" --args "${fill[@]}" "$last"
    else # 512: it and everything after it are dropped
        expect_line "INFO: Launch command: open -a '$app' --args ${shown_fill% } &"
        expect_open -a "$app" --args "${fill[@]}"
    fi
done

begin "arguments with quotes, blanks and shell characters arrive unchanged"
run "$bundle_launcher" "it's" "a b" '$(x)' '*'
expect_status 0
expect_line "INFO: Launch command: open -a '$app' --args 'it'\\''s' 'a b' '\$(x)' '*' &"
wait_for_open
expect_open -a "$app" --args "it's" "a b" '$(x)' '*'

for pid in abc 0 -1 SELF; do
    begin "an instance listed with process id '$pid': nothing is killed"
    echo "$pid ?? 0:00.00 $exe" >"$cdir/ps.extra"
    export PS_EXTRA=$cdir/ps.extra
    run "$bundle_launcher"
    expect_status 0
    expect_line "WARNING: a lumicaster instance is already running and will be killed!"
    expect_line "WARNING: the running lumicaster instance has no valid process id and is not killed!"
    expect_open -a "$app"
done

begin "TMPDIR holding '.' and '[': only the client's own path matches" "t.m[p"
unpack_here
cp "$exe" "$exe.old"
dotless=$cdir/tXm[p/lumicasterclient/lumicasterXapp/Contents/MacOS/lumicaster
mkdir -p "${dotless%/*}"
cp "$exe" "$dotless"
start_client "$exe.old"
foreign=("$client_pid")
start_client "$dotless"
foreign+=("$client_pid")
rm -rf "$client"
/bin/ps -o pid=,tty=,time=,args= -p "${foreign[0]},${foreign[1]}" >"$cdir/ps.extra"
export PS_EXTRA=$cdir/ps.extra # listed first
run "$bundle_launcher"
expect_status 0
expect_line "INFO: lumicaster can be launched!"
echo "    now with the client itself running as well"
rm -rf "$client" "$record"
unpack_here
start_client "$exe"
real=$client_pid
rm -rf "$client"
run "$bundle_launcher"
expect_status 0
expect_line "WARNING: a lumicaster instance is already running and will be killed!"
ended "$real" || fail "the client's own instance still runs"
for pid in "${foreign[@]}"; do alive "$pid" || fail "a foreign process ($pid) was killed"; done
expect_open -a "$app"

begin "truncated archive: an error, and nothing is opened"
head -c 2000 "$archive" >"$cdir/truncated.tar.gz"
make_bundle "$cdir/B" "$cdir/truncated.tar.gz"
run "$cdir/B/Contents/MacOS/$launcher_name"
expect_status 1
expect_line "ERROR: fail to unpack the client archive!"
expect_no_open

begin "a bundle below a 300-character folder, started through PATH"
deep=$cdir/$(printf 'd%.0s' {1..100})/$(printf 'e%.0s' {1..100})/$(printf 'f%.0s' {1..100})
make_bundle "$deep/B"
extra_path=$deep/B/Contents/MacOS run "$launcher_name"
expect_status 0
expect_line "INFO: Unpack command: tar -xzf '$deep/B/Contents/MacOS/../Resources/client.tar.gz' -C '$client'"
expect_unpacked
expect_open -a "$app"

begin "the process list cannot be read for the kill step"
echo "999999 ?? 0:00.00 $exe" >"$cdir/ps.extra"
export PS_EXTRA=$cdir/ps.extra PS_FAIL_FROM=2
run "$bundle_launcher"
expect_status 1
expect_line "ERROR: fail to open a pipe stream to a process!"
expect_no_open

echo
if [ "$failures" = 0 ]; then
    echo "all $case_count cases passed"
else
    echo "$failures failed checks"
    exit 1
fi
