#!/usr/bin/env bash
# The unchanged program in Button mode on the emulated HID library, sharing with the classic Base Unit
# emulator, on this X display with trayer as the tray host. Checks, from the log, screenshots and what
# the emulator recorded: the icon turns from gray to white when ready to share; a press turns it red
# and H.264 frames arrive; a second instance leaves after about a second and the first shows its
# status; unplugging the Button and removing its volume end the program with 0 about 23 s later.
# Screenshots (icon-*.png, ready.png, menu.png, status.png, and tray-menu.png joining the status popup
# and the menu for the README: docs/tray-menu.png is a copy), the log and the recordings stay in the
# working folder.
#
# Usage: e2e_classic.sh PROGRAM EMULATOR_RUNNER VOLUME_TOOL EMULATED_HID_DIR ICON_COLOUR_PY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

start_trayer
# The emulated Base Unit's port stays closed until the gray icon has been seen.
start_emulator --closed

volume "$work/system" insert --product 009f --version 02.07.02.0002 >/dev/null || fail "the Button volume"
emulated_environment

"$program" -enablelogging >client.out 2>client.err &
client=$!
pids+=($client)
started=$SECONDS

wait_for 60 icon_is gray || fail "no gray tray icon"
# The popups' first anchor is already the icon's place in the tray, not where it was before trayer took it in.
anchors=$(grep -o 'New tray icon geometry: [^[:space:]]* [^[:space:]]*' "$log" | uniq)
[ "$(wc -l <<<"$anchors")" -eq 1 ] || fail "the popups were anchored elsewhere first:" $anchors
logged READYTOSHARE && fail "ready to share without a Base Unit"
kill -USR1 "$runner_pid"
wait_for 90 logged READYTOSHARE || fail "never ready to share"
wait_for 20 icon_is white || fail "the icon did not turn white when ready to share"
echo "ready to share after $((SECONDS - started)) s; icon gray, then white"

# Another start makes the first show its status: "Ready to share", for the README's picture.
"$program" -enablelogging >ready.out 2>ready.err || fail "the second instance ended with $?"
sleep 1
shot ready.png
read -r x y w h <<<"$(geometry)"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
sleep 1
shot menu.png
xdotool key Escape
sleep 0.5
/usr/bin/python3 "$(dirname "$icon_colour")/tray_shot.py" ready.png menu.png tray-menu.png ||
    fail "the README's picture"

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
status=0
timeout -k 5 60 "$program" -enablelogging >second.out 2>second.err || status=$?
[ "$status" -ne 124 ] || fail "the second instance did not leave within 60 s"
[ "$status" -eq 0 ] || fail "the second instance ended with $status"
second_ms=$((($(date +%s%N) - second_start) / 1000000))
[ "$second_ms" -ge 900 ] || fail "the second instance left after $second_ms ms, before its second had passed"
wait_for 10 logged "<<showStatus>>" || fail "the first instance did not hear showStatus"
sleep 1
shot status.png
echo "second instance left after $second_ms ms; the first shows its status"

echo unplug >&4
volume "$work/system" remove || fail "removing the Button volume"
removed=$SECONDS
status=0
ended "$client" 120 || status=$?
took=$((SECONDS - removed))
[ "$status" -eq 0 ] || fail "the program ended with $status"
[ "$took" -ge 18 ] || fail "the program ended $took s after the unplug"
echo "unplugged: the program ended with 0 after $took s"

kill -TERM "$runner_pid"
ended "$runner_pid" 30 || true
grep -q '^frames [1-9]' emulator.out || fail "the emulator counted no frames"
no_sanitizer_reports
echo "passed"
