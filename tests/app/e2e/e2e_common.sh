# Shared set-up of the end-to-end scripts, sourced with the working folder as current folder: an X
# display with trayer as the tray host, the classic Base Unit emulator's runner on 127.0.0.1, the
# Button's volume below system/, the emulated HID library with its configuration, port map and control
# FIFO (file descriptor 4), and helpers to wait, take shots, read the program's log, find its windows
# and use its tray menu.
#
# Sourced with the caller's arguments, which every end-to-end script takes alike:
# PROGRAM EMULATOR_RUNNER VOLUME_TOOL EMULATED_HID_DIR ICON_COLOUR_PY

program=$1
runner=$2
volume_tool=$3
hid_dir=$4
icon_colour=$5

for tool in trayer xdotool ffmpeg ffprobe /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

# Also when run by hand: Qt without a GL integration, so no GL driver is loaded (see LumiTesting.cmake).
export QT_XCB_GL_INTEGRATION=none

work=$(pwd)
rm -rf data tmp runtime runtime-* system emulator ./*.png ./*.out ./*.err control
mkdir -p data tmp system
chmod 700 tmp
# The program's single-instance socket lives in the runtime folder, and a local socket's path takes at
# most 107 bytes: the folder stays short wherever the clone lies.
runtime=$(mktemp -d /tmp/lumi-e2e.XXXXXX)
pids=()
log="$work/data/Kavro/Lumicaster Client/lumicaster.log"
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # Bounded like every step: a program that ignores the signal is killed.
    local end=$((SECONDS + 20))
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    [ -f "$log" ] && tail -n 40 "$log" >&2
    for err in ./*.err; do
        [ -s "$err" ] && { echo "--- $err" && tail -n 60 "$err"; } >&2
    done
    exit 1
}
# Every step has a time limit, so that a fault fails within seconds and names its step: the tools
# below run under timeout, waits go through wait_for, and a step of the script that fails or overruns
# ends it with its line and command.
trap 'fail "line $LINENO: \"$BASH_COMMAND\" ended with $?"' ERR
xdotool() { timeout -k 5 30 xdotool "$@"; }
ffmpeg() { timeout -k 5 60 ffmpeg "$@"; }
ffprobe() { timeout -k 5 60 ffprobe "$@"; }
python() { timeout -k 5 60 /usr/bin/python3 "$@"; }
volume() { timeout -k 5 60 "$volume_tool" "$@"; }
# Waits up to $2 seconds for process $1 to end and gives its exit status.
ended() {
    local pid=$1 limit=$2 status=0
    wait_for "$limit" sh -c '! kill -0 "$0" 2>/dev/null' "$pid" || fail "process $pid did not end within $limit s"
    wait "$pid" || status=$?
    return "$status"
}

# The programs started here write a sanitizer's report to their standard error (*.err) and end with its
# exit code, which a run ended by a signal does not show: the scripts look for the reports themselves.
no_sanitizer_reports() {
    local found
    found=$(grep -l -E 'WARNING: ThreadSanitizer|ERROR: (Address|Leak)Sanitizer|runtime error: ' ./*.err 2>/dev/null || true)
    # shellcheck disable=SC2086
    [ -z "$found" ] || fail "sanitizer reports in" $found
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# Trayer's window is up, or trayer has ended: either way the wait for it is over.
trayer_settled() {
    xdotool search --class trayer >/dev/null 2>&1 || ! kill -0 "$1" 2>/dev/null
}
start_trayer() {
    unset DBUS_SESSION_BUS_ADDRESS
    trayer --edge top --align right --widthtype request --height 24 --transparent false --tint 0x000000 \
        >trayer.out 2>&1 &
    local tray=$!
    pids+=($tray)
    # A hang guard only: the wait ends as soon as the window shows or trayer gives up.
    wait_for 90 trayer_settled "$tray" || true
    xdotool search --class trayer >/dev/null 2>&1 && return
    local state="trayer ended"
    kill -0 "$tray" 2>/dev/null && state="trayer runs but shows no window after 90 s"
    echo "--- trayer.out" >&2
    cat trayer.out >&2 || true
    echo "--- the display $DISPLAY" >&2
    timeout -k 5 10 xdpyinfo 2>&1 | head -n 5 >&2 || true
    fail "trayer did not start: $state"
}

# Starts the emulator recording into emulator/ with the runner's options "$@"; sets runner_pid and port.
start_emulator() {
    "$runner" --record emulator "$@" >emulator.out 2>emulator.err &
    runner_pid=$!
    pids+=($runner_pid)
    wait_for 90 test -s emulator.out || fail "the emulator did not start"
    port=$(head -n1 emulator.out)
}

# Points the program at the working folder, the emulated Button and the emulator on $port, and opens
# the Button's control FIFO as descriptor 4.
emulated_environment() {
    export XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$runtime"
    export LUMICASTER_SYSTEM_ROOT="$work/system"
    export LD_LIBRARY_PATH="$hid_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    export LUMI_EMULATED_BUTTON_BASE_UNIT=127.0.0.1
    export LUMI_EMULATED_BUTTON_CONFIG="network.baseIP=127.0.0.1;application.protocol=classic"
    export LUMI_EMULATED_BUTTON_PORTS="9876=$port"
    export LUMI_EMULATED_BUTTON_CONTROL="$work/control"
    mkfifo -m 600 control
    exec 4<>control
}

# The tray icon's place on the screen now ("x y width height"), as the X server has it: the program's
# window inside trayer's panel. Not from the log: the program logs the icon's place only when the
# popups' anchor moves, and trayer still moves the icon after it has taken it in.
geometry() {
    timeout -k 5 10 xwininfo -root -tree 2>/dev/null | awk '
        /\("panel" "trayer"\)/ { match($0, /^ */); depth = RLENGTH; inside = 1; next }
        inside { match($0, /^ */); if (RLENGTH <= depth) inside = 0 }
        inside && /"Lumicaster_for_Windows"/ &&
            match($0, /[0-9]+x[0-9]+[-+][0-9]+[-+][0-9]+ +[-+][0-9]+[-+][0-9]+/) {
            split(substr($0, RSTART, RLENGTH), f, /[-+x ]+/)
            print f[5], f[6], f[1], f[2]
            exit
        }'
}
shot() {
    rm -f "$1"
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -i "$DISPLAY" -frames:v 1 "$1"
}
# The icon's colour now, its shot kept as icon-<colour>.png.
icon() {
    local box
    box=$(geometry)
    [ -n "$box" ] || { echo none; return; }
    shot icon-now.png
    # shellcheck disable=SC2086
    local colour
    colour=$(python "$icon_colour" icon-now.png $box | cut -d' ' -f1)
    cp icon-now.png "icon-$colour.png"
    echo "$colour"
}
icon_is() { [ "$(icon)" = "$1" ]; }
logged() { [ -f "$log" ] && grep -q -- "$1" "$log"; }

visible_windows() { xdotool search --onlyvisible --name '^Lumicaster$' 2>/dev/null || true; }
# The visible program window that is not in $1 (a list of window ids), in $new_window.
new_window_besides() {
    new_window=$(visible_windows | grep -vxF -f <(printf '%s\n' $1 0) | head -n1)
    [ -n "$new_window" ]
}
# Chooses the tray menu's entry $1 places above its end (1: Exit, 2: About).
menu_from_end() {
    local x y w h
    read -r x y w h <<<"$(geometry)"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    sleep 1
    for _ in $(seq "$1"); do xdotool key Up; done
    xdotool key Return
}
# Ends the program through the tray menu's Exit.
exit_program() {
    menu_from_end 1
    local status=0
    ended "$client" 60 || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with $status"
}
