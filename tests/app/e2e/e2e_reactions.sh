#!/usr/bin/env bash
# The unchanged program's reactions in Button mode on the emulated HID library with the classic Base
# Unit emulator, on this X display with trayer as the tray host. Checks: a Button volume announcing
# another version brings up the update dialog; with the battery monitor, a battery that drops below the
# threshold while unplugged sends "showMessage" to the Base Unit with the user's name; the About entry
# shows the version table with a tick for the client and a cross for the Button's older firmware, and
# opens the 800x600 licence viewer; a second run with the connection test connects three times.
# Screenshots (update.png, about.png, eula.png), logs and recordings stay in the working folder.
#
# Usage: e2e_reactions.sh PROGRAM EMULATOR_RUNNER VOLUME_TOOL EMULATED_HID_DIR ICON_COLOUR_PY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
marks=$(dirname "$icon_colour")/version_marks.py

# A laptop on mains power with its battery half full.
supplies="$work/system/sys/class/power_supply"
mkdir -p "$supplies/AC" "$supplies/BAT0"
echo Mains >"$supplies/AC/type"
echo Battery >"$supplies/BAT0/type"
power() { # online status capacity
    echo "$1" >"$supplies/AC/online"
    echo "$2" >"$supplies/BAT0/status"
    echo "$3" >"$supplies/BAT0/capacity"
}
power 1 Charging 50

start_trayer
start_emulator
volume "$work/system" insert --product 009f --version 02.07.02.0003 >/dev/null || fail "the Button volume"
emulated_environment
# The Button's firmware is older than the one the emulated Base Unit offers (1.4.0): a "No" mark.
export LUMI_EMULATED_BUTTON_INFO="serial=E2E-0001;mac=02:00:00:00:00:01;version=1.3.0"

"$program" -enablelogging -batterymonitor >client.out 2>client.err &
client=$!
pids+=($client)

# Update check: the Button carries another version than the running one.
wait_for 90 logged "Running version: <<02.07.02.0002>>, Button version: <<02.07.02.0003>>" ||
    fail "the update check did not name both versions"
wait_for 30 new_window_besides "" || fail "no update dialog"
update_dialog=$new_window
sleep 1
shot update.png
xdotool windowfocus --sync "$update_dialog" key Return
wait_for 20 sh -c '! xdotool search --onlyvisible --name "^Lumicaster$" | grep -qx "$0"' "$update_dialog" ||
    fail "the update dialog did not close"
echo "update dialog shown for Button version 02.07.02.0003"

wait_for 90 logged READYTOSHARE || fail "never ready to share"
wait_for 30 icon_is white || fail "no white tray icon when ready to share"

# Battery: unplugged and below the threshold, the alarm goes to the room display.
user=$(grep -o 'Name of user: .*' "$log" | tail -n1 | cut -c15- | tr -d '\r')
[ -n "$user" ] || fail "the user's name was not logged"
power 0 Discharging 9
# No "grep -q" inside the pipe: with pipefail an early leaver fails the pipe it cuts off.
alarm() {
    grep 'command=.showMessage' emulator/core.txt | grep -F "message=\"Your battery is low! 9% left.\"" |
        grep -F -e "title=\"$user\"" -e "title='$user'" >/dev/null
}
wait_for 45 alarm || fail "the emulator got no battery alarm for $user"
echo "battery alarm shown on the display for $user"

# About: the version table and the licence viewer.
before=$(visible_windows)
menu_from_end 2
wait_for 20 new_window_besides "$before" || fail "no About dialog"
about=$new_window
sleep 2
shot about.png
# Client up to date (a tick), Button firmware not (a cross).
eval "$(xdotool getwindowgeometry --shell "$about")"
read -r _ yes _ no <<<"$(python "$marks" about.png "$X" "$Y" "$WIDTH" "$HEIGHT")"
[ "$yes" -ge 20 ] && [ "$no" -ge 20 ] || fail "the About dialog's marks: $yes tick and $no cross pixels"
xdotool windowfocus --sync "$about" key space
before="$before $about"
wait_for 20 new_window_besides "$before" || fail "no licence viewer"
eula=$new_window
eval "$(xdotool getwindowgeometry --shell "$eula")"
[ "$WIDTH" -ge 800 ] && [ "$HEIGHT" -ge 600 ] || fail "the licence viewer is ${WIDTH}x$HEIGHT, not 800x600"
sleep 1
shot eula.png
xdotool windowfocus --sync "$eula" key Return
xdotool windowfocus --sync "$about" key Escape
sleep 1
echo "About dialog and licence viewer shown"

exit_program

# A second run with the connection test connects, shares and disconnects in turn, from a Button that
# carries the running version (no update dialog in the way). Its menu changes with every step, so the
# run is ended by the signal.
volume "$work/system" remove && volume "$work/system" insert --product 009f --version 02.07.02.0002 \
    >/dev/null || fail "the Button volume"
"$program" -enablelogging -connectiontest >tester.out 2>tester.err &
client=$!
pids+=($client)
wait_for 180 logged "###########TESTER########### -> CONNECTED (3)" || fail "the connection test did not connect three times"
echo "connection test connected three times"
kill -TERM "$client"
ended "$client" 30 || true

kill -TERM "$runner_pid"
ended "$runner_pid" 30 || true
no_sanitizer_reports
echo "passed"
