#!/usr/bin/env bash
# The unchanged program in Button mode on the emulated HID library, sharing with the classic Base Unit
# emulator, on this X display with trayer as the tray host. Checks, from the log, screenshots and what
# the emulator recorded: the icon turns from gray to white when ready to share; a press turns it red
# and H.264 frames arrive; a second instance leaves after about a second and the first shows its
# status; unplugging the Button and removing its volume end the program with 0 about 23 s later.
# Screenshots (icon-*.png, menu.png, status.png), the log and the recordings stay in the working folder.
#
# Usage: e2e_classic.sh PROGRAM EMULATOR_RUNNER VOLUME_TOOL EMULATED_HID_DIR ICON_COLOUR_PY
set -euo pipefail
program=$1
runner=$2
volume_tool=$3
hid_dir=$4
icon_colour=$5
for tool in trayer xdotool ffmpeg ffprobe /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(pwd)
rm -rf data tmp runtime system emulator ./*.png ./*.out ./*.err control
mkdir -p data tmp runtime system
chmod 700 runtime tmp
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    [ -f "$log" ] && tail -n 40 "$log" >&2
    exit 1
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

unset DBUS_SESSION_BUS_ADDRESS
trayer --edge top --align right --widthtype request --height 24 --transparent false --tint 0x000000 \
    >trayer.out 2>&1 &
pids+=($!)
wait_for 20 sh -c 'xdotool search --class trayer >/dev/null' || fail "trayer did not start"

# The emulated Base Unit's port stays closed until the gray icon has been seen.
"$runner" --record emulator --closed >emulator.out 2>emulator.err &
runner_pid=$!
pids+=($runner_pid)
wait_for 30 test -s emulator.out || fail "the emulator did not start"
port=$(head -n1 emulator.out)

"$volume_tool" "$work/system" insert --product 009f --version 02.07.02.0002 >/dev/null ||
    fail "the Button volume"

export XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime"
export LUMICASTER_SYSTEM_ROOT="$work/system"
export LD_LIBRARY_PATH="$hid_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LUMI_EMULATED_BUTTON_BASE_UNIT=127.0.0.1
export LUMI_EMULATED_BUTTON_CONFIG="network.baseIP=127.0.0.1;application.protocol=classic"
export LUMI_EMULATED_BUTTON_PORTS="9876=$port"
export LUMI_EMULATED_BUTTON_CONTROL="$work/control"
mkfifo -m 600 control
exec 4<>control
log="$work/data/Kavro/Lumicaster Client/lumicaster.log"

"$program" -enablelogging >client.out 2>client.err &
client=$!
pids+=($client)
started=$SECONDS

geometry() {
    grep -o 'New tray icon geometry: X:[-0-9]* Y:[-0-9]* W:[0-9]* H:[0-9]*' "$log" 2>/dev/null | tail -n1 |
        sed -E 's/.*X:([-0-9]+) Y:([-0-9]+) W:([0-9]+) H:([0-9]+)/\1 \2 \3 \4/'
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
    colour=$(/usr/bin/python3 "$icon_colour" icon-now.png $box | cut -d' ' -f1)
    cp icon-now.png "icon-$colour.png"
    echo "$colour"
}
icon_is() { [ "$(icon)" = "$1" ]; }
logged() { [ -f "$log" ] && grep -q -- "$1" "$log"; }

wait_for 60 icon_is gray || fail "no gray tray icon"
logged READYTOSHARE && fail "ready to share without a Base Unit"
kill -USR1 "$runner_pid"
wait_for 90 logged READYTOSHARE || fail "never ready to share"
wait_for 20 icon_is white || fail "the icon did not turn white when ready to share"
echo "ready to share after $((SECONDS - started)) s; icon gray, then white"

read -r x y w h <<<"$(geometry)"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
sleep 1
shot menu.png
xdotool key Escape
sleep 0.5

echo press >&4
sleep 0.1
echo release >&4
wait_for 30 icon_is red || fail "the icon did not turn red after the press"
wait_for 30 test -s emulator/frames.txt || fail "no frames arrived"
size=$(ffprobe -v error -f h264 -i emulator/frames.h264 -select_streams v:0 -show_entries stream=width,height \
    -of csv=p=0:s=x | awk 'NR == 1')
[ -n "$size" ] || fail "ffprobe could not read the frames"
echo "sharing: icon red, $(wc -l <emulator/frames.txt) frames of $size so far"

second_start=$(date +%s%N)
"$program" -enablelogging >second.out 2>second.err || fail "the second instance ended with $?"
second_ms=$((($(date +%s%N) - second_start) / 1000000))
[ "$second_ms" -ge 900 ] && [ "$second_ms" -le 10000 ] || fail "the second instance took $second_ms ms"
wait_for 10 logged "<<showStatus>>" || fail "the first instance did not hear showStatus"
sleep 1
shot status.png
echo "second instance left after $second_ms ms; the first shows its status"

echo unplug >&4
"$volume_tool" "$work/system" remove || fail "removing the Button volume"
removed=$SECONDS
wait_for 60 sh -c '! kill -0 "$0" 2>/dev/null' "$client" || fail "the program did not end after the unplug"
status=0
wait "$client" || status=$?
took=$((SECONDS - removed))
[ "$status" -eq 0 ] || fail "the program ended with $status"
[ "$took" -ge 18 ] && [ "$took" -le 45 ] || fail "the program ended $took s after the unplug"
echo "unplugged: the program ended with 0 after $took s"

kill -TERM "$runner_pid"
wait "$runner_pid" || true
grep -q '^frames [1-9]' emulator.out || fail "the emulator counted no frames"
echo "passed"
