#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# This is the only list of packages; safe to run again.
set -euo pipefail

packages=(
    # toolchain; ccache serves unchanged sources to every build tree and clone
    cmake g++ ninja-build pkg-config python3 ccache
    # lld links the many test programs several times faster than the default linker
    lld
    # the macOS launcher's test lists processes with ps
    procps
    # Qt 5.15
    qtbase5-dev qtbase5-dev-tools
    # image rescaling
    libswscale-dev libavutil-dev
    # BGRA to I420 in front of the H.264 encoder
    libyuv-dev
    # independent checks of the image helpers
    python3-pil
    # reference AES-GCM frames for the secure control channel's known-answer tests
    python3-cryptography
    # unified protocol: JSON-RPC messages; the media data plane's Salsa20 and VMAC
    libjsoncpp-dev libcrypto++-dev
    # the emulated Base Unit's media end checks the data plane with an independent Salsa20
    libsodium-dev
    # fuzz targets (scripts/fuzz.sh): libFuzzer through clang
    clang libclang-rt-14-dev
    # OpenSSL 3 (TLS channel, authentication boxes), and its command line for the test PKIs
    libssl-dev openssl
    # display for tests without a screen
    xvfb xauth x11-xserver-utils
    # screen and pointer capture through X11 (MIT-SHM, XFixes, RandR, DAMAGE); xwd checks it
    libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxdamage-dev x11-apps
    # remote input through XTest; local input blocking through XInput2 device grabs
    libxtst-dev libxi-dev
    # several monitors for the engine and display-configuration tests: Xorg with the dummy driver
    xserver-xorg-core xserver-xorg-video-dummy
    # audio recording (ALSA) and the tools that make and measure test sound
    libasound2-dev sox
    # codecs: x264 (loaded at run time), reference decoders and tools for checks
    libx264-dev ffmpeg libjpeg-turbo-progs zlib1g-dev
    # the hybrid codec's JPEG tiles, written straight from the frame's rows
    libjpeg62-turbo-dev
    # a font for the text of generated test and benchmark pictures
    fonts-dejavu-core
    # the popups' Helvetica resolves to a metric-compatible face, so text widths stay stable
    fonts-liberation
    # real clicks on the popups in their screenshot check
    xdotool
    # the tray host of the tray-icon tests and whole-program runs (XEmbed)
    trayer
    # the display's size for the run script's report (xdpyinfo)
    x11-utils
    # the Button's HID interface (hidraw)
    libhidapi-dev
    # the program's images are rendered from SVG sources; translation catalogues compiled by lrelease
    librsvg2-bin qttools5-dev-tools
    # the session watchers: logind over Qt's D-Bus module (in qtbase5-dev), the screen saver state
    libxss-dev
    # a private message bus for the session tests, and gdbus, a D-Bus client of its own, to check them
    dbus libglib2.0-bin
)

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
