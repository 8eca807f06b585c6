#!/usr/bin/env bash
# Builds the client and the emulated peers (no tests, no sanitizer) and runs the client.
#
#   bash scripts/run.sh [--seconds N]      (default 30)
#
# BUILD_DIR picks the build tree (default build-run). The client runs on $DISPLAY, else on a private
# Xvfb with a tray host and a moving picture. With a Button plugged in, the client just runs on it.
# Without one it runs on the emulated Button (the emulated HID library), which tunnels to the classic
# Base Unit emulator on 127.0.0.1; the Button is pressed once when the client is ready to share. After
# N seconds, or when the client ends by itself (tray menu Exit), the client is told to exit and the
# script reports what the emulated Base Unit received: the frames, their size, frames per second and a
# PNG decoded from the first H.264 frame.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=30
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds)
        [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || { echo "usage: $0 [--seconds N]" >&2; exit 2; }
        seconds=$2
        shift 2
        ;;
    *)
        echo "usage: $0 [--seconds N]" >&2
        exit 2
        ;;
    esac
done

bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-run}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMI_SANITIZER=none \
    -DLUMI_BUILD_TESTS=OFF -DLUMI_BUILD_EMULATORS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target Lumicaster_for_Windows lumi_hid_emulated classic_emulator_runner \
    lumi_button_volume_tool

program="$build/app/Lumicaster_for_Windows"
runner="$build/tests/emulators/classic/classic_emulator_runner"
volume_tool="$build/tests/emulators/ButtonVolume/lumi_button_volume"

# Everything this run writes, kept for a look afterwards.
out="$build/run"
rm -rf "$out"
mkdir -p "$out"
chmod 700 "$out"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# A display: the caller's, or a private Xvfb with a tray host and something that moves.
if [ -z "${DISPLAY:-}" ]; then
    exec 3>"$out/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$out/display" ] && break
        sleep 0.1
    done
    [ -s "$out/display" ] || { echo "Xvfb did not start (see $out/xvfb.log)" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$out/display")"
    # Qt's tray icon then docks in trayer over XEmbed rather than looking for a status-notifier host.
    unset DBUS_SESSION_BUS_ADDRESS
    trayer --edge top --align right --widthtype request --height 24 >"$out/trayer.log" 2>&1 &
    pids+=($!)
    ffplay -loglevel quiet -an -f lavfi -i "testsrc2=size=800x600:rate=25" >/dev/null 2>&1 &
    pids+=($!)
fi
display_size=$(xdpyinfo | awk '/dimensions:/ && !seen { print $2; seen = 1 }')

# The client's files stay in the run folder; its single-instance socket too, so that the "exit"
# message below reaches this client and no other.
export XDG_DATA_HOME="$out/data" TMPDIR="$out/tmp" XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_DATA_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
log="$XDG_DATA_HOME/Kavro/Lumicaster Client/lumicaster.log"

send_exit() {
    python3 - "$XDG_RUNTIME_DIR/lumicasterclient" <<'EOF' || true
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
message = "exit".encode()
s.sendall(len(message).to_bytes(2, "big") + message)
time.sleep(0.5)
s.close()
EOF
}

button_present=false
for uevent in /sys/class/hidraw/*/device/uevent; do
    [ -e "$uevent" ] || continue
    if grep -qiE 'HID_ID=[0-9a-f]+:00000600:0000(0070|009F)' "$uevent"; then
        button_present=true
    fi
done

emulator_port=
if ! $button_present; then
    "$runner" --record "$out/emulator" >"$out/emulator.out" 2>"$out/emulator.err" &
    pids+=($!)
    runner_pid=$!
    for _ in $(seq 100); do
        emulator_port=$(head -n1 "$out/emulator.out" 2>/dev/null || true)
        [ -n "$emulator_port" ] && break
        sleep 0.1
    done
    [ -n "$emulator_port" ] || { echo "the classic Base Unit emulator did not start" >&2; exit 1; }
    # The emulated Button in the device tables the client reads (its HID node and its volume, with
    # this client's version so that no update is offered).
    "$volume_tool" "$out/system" insert --product 009f --version 02.07.02.0002 >/dev/null
    export LUMICASTER_SYSTEM_ROOT="$out/system"
    control="$out/button-control"
    mkfifo -m 600 "$control"
    export LD_LIBRARY_PATH="$build/emulated-hid${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    export LUMI_EMULATED_BUTTON_BASE_UNIT=127.0.0.1
    export LUMI_EMULATED_BUTTON_CONFIG="network.baseIP=127.0.0.1;application.protocol=classic"
    export LUMI_EMULATED_BUTTON_PORTS="9876=$emulator_port"
    export LUMI_EMULATED_BUTTON_CONTROL="$control"
    # Keeps the FIFO open for writing, so the library's reader never sees the end of its input.
    exec 4<>"$control"
    echo "Classic Base Unit emulator on 127.0.0.1:$emulator_port; the emulated Button tunnels to it."
fi

"$program" -enablelogging >"$out/client.out" 2>&1 &
client=$!
pids+=($client)
echo "Client running on $DISPLAY for $seconds s (log: $log)."

pressed=false
deadline=$((SECONDS + seconds))
while [ $SECONDS -lt $deadline ] && kill -0 "$client" 2>/dev/null; do
    if ! $button_present && ! $pressed && [ -f "$log" ] && grep -q READYTOSHARE "$log"; then
        echo press >&4
        sleep 0.1
        echo release >&4
        pressed=true
        echo "Ready to share: pressed the Button."
    fi
    sleep 0.2
done

if kill -0 "$client" 2>/dev/null; then
    send_exit
fi
client_status=0
for _ in $(seq 150); do
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$client" 2>/dev/null; then
    echo "The client did not end within 15 s of the exit message; stopping it." >&2
    kill "$client" 2>/dev/null || true
fi
wait "$client" || client_status=$?
echo "Client ended with exit code $client_status."

if $button_present; then
    echo "A Button is plugged in: the frames went to its Base Unit, not to an emulator."
    exit "$client_status"
fi

kill -TERM "$runner_pid" 2>/dev/null || true
wait "$runner_pid" 2>/dev/null || true

frames_file="$out/emulator/frames.txt"
stream="$out/emulator/frames.h264"
frames=$(wc -l <"$frames_file" 2>/dev/null || echo 0)
echo
echo "Report"
echo "  display:            $display_size"
echo "  frames received:    $frames"
if [ "$frames" -eq 0 ]; then
    echo "  no frames arrived (client log: $log)"
    exit 1
fi
size=$(ffprobe -v error -f h264 -i "$stream" -select_streams v:0 -show_entries stream=width,height \
    -of csv=p=0:s=x 2>/dev/null | awk 'NR == 1')
rate=$(awk 'NR == 1 { first = $1 } { last = $1 } END {
        if (NR > 1 && last > first) printf "%.1f", (NR - 1) * 1000 / (last - first); else print "n/a" }' "$frames_file")
png="$out/first-frame.png"
if ffmpeg -v error -y -f h264 -i "$stream" -frames:v 1 "$png"; then
    png_text=$png
else
    png_text="(ffmpeg could not decode the first frame)"
fi
if [ "$size" = "$display_size" ]; then
    size_text="$size (the display's size)"
else
    size_text="${size:-unknown} (scaled from the display's $display_size)"
fi
echo "  frame size:         $size_text"
echo "  frames per second:  $rate"
echo "  first frame (PNG):  $png_text"
[ -n "$size" ] && [ -s "$png" ]
