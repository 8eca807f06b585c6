#!/usr/bin/env bash
# The unchanged program in French, German and Arabic (LANG), in Button mode on the emulated HID library
# with the classic Base Unit emulator, on this X display with trayer as the tray host. For each language
# it loads its catalogue and gets ready to share; its tray menu (menu-<language>.png, with the "Ready
# to share" popup) and its About dialog (about-<language>.png) are shot for a look at their texts: no
# English where a translation exists, nothing cut. Screenshots and logs stay in the working folder.
#
# Usage: e2e_languages.sh PROGRAM EMULATOR_RUNNER VOLUME_TOOL EMULATED_HID_DIR ICON_COLOUR_PY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

start_trayer
start_emulator
"$volume_tool" "$work/system" insert --product 009f --version 02.07.02.0002 >/dev/null ||
    fail "the Button volume"
emulated_environment
# Qt takes the language from these before LANG.
unset LC_ALL LC_MESSAGES LANGUAGE

for locale in fr_FR de_DE ar_EG; do
    language=${locale%_*}
    rm -rf "$work/data/Kavro"
    LANG=$locale.UTF-8 "$program" -enablelogging >"client-$language.out" 2>"client-$language.err" &
    client=$!
    pids+=($client)
    wait_for 90 logged READYTOSHARE || fail "$language: never ready to share"
    wait_for 30 icon_is white || fail "$language: no white tray icon when ready to share"
    logged "Translation loaded successfully." || fail "$language: its catalogue was not loaded"

    read -r x y w h <<<"$(geometry)"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    sleep 1
    shot "menu-$language.png"
    xdotool key Escape
    sleep 0.5

    before=$(visible_windows)
    menu_from_end 2
    wait_for 20 new_window_besides "$before" || fail "$language: no About dialog"
    about=$new_window
    sleep 2
    shot "about-$language.png"
    xdotool windowfocus --sync "$about" key Escape
    sleep 1
    exit_program
    echo "$language: menu-$language.png, about-$language.png"
done

no_sanitizer_reports
echo "passed"
