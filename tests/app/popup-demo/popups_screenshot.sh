#!/usr/bin/env bash
# Shows three popups with the demo on the current X display (no tray), grabs the screen with ffmpeg and
# checks the bubbles with find_bubbles.py; closes one with a real click through xdotool and checks
# the re-stacked pair, then asks for the closed message again and checks that it stays closed.
# The screenshots stay in the working directory.
# Usage: popups_screenshot.sh POPUP_DEMO FIND_BUBBLES_PY
set -euo pipefail
demo=$1
checker=$2
root=3a6ea5
for tool in xsetroot ffmpeg xdotool /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

# Also when run by hand: Qt without a GL integration, so no GL driver is loaded (see LumiTesting.cmake).
export QT_XCB_GL_INTEGRATION=none

rm -f shot1.png shot2.png shot3.png demo.out
fifo=$(mktemp -u)
mkfifo "$fifo"
"$demo" <"$fifo" >demo.out 2>demo.err &
demo_pid=$!
exec 3>"$fifo"
rm -f "$fifo"
cleanup() {
    exec 3>&- || true
    wait "$demo_pid" || true
}
trap cleanup EXIT

acknowledged=0
send() {
    echo "$*" >&3
    acknowledged=$((acknowledged + 1))
    for _ in $(seq 1 100); do
        [ "$(wc -l <demo.out)" -ge "$acknowledged" ] && break
        sleep 0.1
    done
    tail -n 1 demo.out | grep -q "^ok " || { echo "demo refused: $*" >&2; exit 1; }
}

grab() {
    rm -f "$1"
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -i "$DISPLAY" -frames:v 1 "$1"
}

# Grabs into $1 until the checker passes with the remaining arguments (animations take a few seconds).
shoot_until() {
    local shot=$1
    shift
    for _ in $(seq 1 40); do
        grab "$shot"
        if output=$(/usr/bin/python3 "$checker" "$shot" "$root" "$@" 2>checker.err); then
            echo "$output"
            return 0
        fi
        sleep 0.5
    done
    echo "check failed on $shot:" >&2
    cat checker.err >&2
    return 1
}

# The server resets, and forgets the root's colour, whenever its last client leaves: the demo stays
# connected from here on.
send ping
xsetroot -solid "#$root"

send show first 0 Logging is on
send show status 0 Connecting to the room display
send progress status 40
send show logfolder 0 Open the log folder
send link logfolder /tmp

# The middle bubble (the one with the bar) is closed with its cross.
cross=$(shoot_until shot1.png 3 1 1)
echo "shot1.png: three bubbles; closing the middle one at $cross"
read -r x y <<<"$cross"
xdotool mousemove "$x" "$y" click 1
shoot_until shot2.png 2 0 >/dev/null
echo "shot2.png: two bubbles, re-stacked"

send show status 0 Connecting to the room display
sleep 2.5
shoot_until shot3.png 2 0 >/dev/null
echo "shot3.png: the closed message stays closed"

echo quit >&3
wait "$demo_pid"
trap - EXIT
