#!/usr/bin/env bash
# The editor's size in real windows: an LV2 host's window follows the GUI size setting
# both ways, nothing opens larger than the screen, and the desktop's stated scale (GDK_SCALE,
# XSETTINGS, the Xft.dpi resource) draws the panel at 2x. Hosts: jalv.gtk3 on a private
# JACK server (dummy driver) for LV2, the Standalone app, and kt650-host (JUCE's own
# hosting) for VST3. Screenshots of each case are kept in OUT-DIR.
#
#   editor_sizes_test.sh STANDALONE VST3-BUNDLE LV2-BUNDLE KT650-HOST SCREEN-CHECK ART-DIR OUT-DIR
#
# Prints one line per check and "N passed, N failed"; exit 77 when Xvfb, jalv.gtk3 or
# JACK are missing.
set -uo pipefail

standalone=$1 vst3=$2 lv2=$3 host=$4 check=$5 art=$6 out=$7
background="$art/product/Background.png"

source "$(dirname "$0")/x_session.sh"

for tool in Xvfb jalv.gtk3 jackd jack_wait xsettingsd xrdb xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/*.png

export HOME="$work/home"
settings_file="$HOME/.config/Orvalen/settings.json"
mkdir -p "$(dirname "$settings_file")"
set_gui_size() { printf '{\r\n  "knob_mode": "linear",\r\n  "knob_sensitivity": "normal",\r\n  "gui_size": "%s"\r\n}' "$1" >"$settings_file"; }

# A private JACK server for jalv, shared by every case.
export JACK_DEFAULT_SERVER="kt650-sizes-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --name "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
if ! timeout 20 jack_wait --wait --timeout 15 >/dev/null 2>&1; then
    echo "SKIP: the JACK server did not start"; cat "$work/jackd.log"; exit 77
fi
export LV2_PATH="$(cd "$(dirname "$lv2")" && pwd)"
uri=$(lv2ls | head -1)

top_level() { # WIDTHxHEIGHT+X+Y of the top-level window named $1
    xwininfo -root -children 2>/dev/null | grep -F "\"$1\"" | grep -vE ' 1x1\+' | head -1 | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -1
}
has_window_of_size() { xwininfo -root -tree 2>/dev/null | grep -qE " $1\+"; }
size_of() { echo "${1%%+*}"; }

# start NAME COMMAND...: starts a program with the current settings; sets app_pid.
start() {
    local name=$1; shift
    "$@" >"$work/$name.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
}
stop() { stop_pid "$app_pid"; }

# expect_panel NAME SCALE: the panel photograph drawn at SCALE is on the screen; sets
# EX EY to its top-left corner and keeps the screenshot as NAME.png.
expect_panel() {
    local name=$1 scale=$2 position= deadline=$((SECONDS + 45))
    EX= EY=
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.5
        shot "$work/$name.png"
        if position=$("$check" locate "$work/$name.png" "$background" "$scale" 2>/dev/null); then
            read -r EX EY <<<"$position"
            break
        fi
    done
    sleep 1 # drawn completely
    shot "$work/$name.png"
    cp "$work/$name.png" "$out/$name.png"
    expect "$name: the panel is drawn at ${scale}x" test -n "$EX"
}

# jalv.gtk3: the host's window and the editor's window both have the editor's size.
expect_jalv_window() { # NAME SIZE
    local window=
    for _ in $(seq 20); do
        window=$(top_level KT-650)
        [ "$(size_of "$window")" = "$2" ] && has_window_of_size "$2" && break
        sleep 0.5
    done
    expect "$1: the jalv window is $2 (it is ${window:-missing})" test "$(size_of "$window")" = "$2"
    expect "$1: the editor's window is $2 too" has_window_of_size "$2"
}

run_jalv() { start jalv env "$@" jalv.gtk3 -n "kt650-sizes-jalv-$$" "$uri"; }

# The menus on the screen as "AREA WIDTH HEIGHT X Y", largest first. A submenu opens
# beside the item under the pointer, so the largest is the settings menu itself.
menus() {
    xwininfo -root -children 2>/dev/null | grep -F '"menu"' | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' \
        | tr 'x+' '  ' | awk '{ print $1 * $2, $0 }' | sort -rn
}
wait_for_menus() { # wait_for_menus COUNT: until COUNT menus show
    for _ in $(seq 30); do [ "$(menus | wc -l)" -ge "$1" ] && return 0; sleep 0.3; done
    return 1
}

# pick_gui_size N: right-click the panel (at 1x) and choose item N of "GUI Size" (1 = XS).
pick_gui_size() {
    local area w h x y
    xdotool mousemove $((EX + 640)) $((EY + 500)) click 3
    wait_for_menus 1 || return
    sleep 0.6 # a menu ignores clicks in its first moments, as the opening click comes up
    read -r area w h x y <<<"$(menus | head -1)"
    xdotool mousemove $((x + 60)) $((y + 55)) # "GUI Size", the third item
    sleep 1
    wait_for_menus 2 || return
    read -r area w h x y <<<"$(menus | sed -n 2p)" # its six sizes: the larger submenu
    xdotool mousemove $((x + 30)) $((y + 11 + 22 * ($1 - 1))) click 1
}

# --- At 1x: the host windows follow the GUI size down and up -------------------------
start_x 2600x1600
[ -z "$DISPLAY" ] && { echo "SKIP: Xvfb could not start"; exit 77; }
for case in "xs 0.8 1024x707" "xl 1.5 1920x1325"; do
    read -r word scale size <<<"$case"
    set_gui_size "$word"
    run_jalv GDK_SCALE=1
    expect_panel "jalv_$word" "$scale"
    expect_jalv_window "jalv_$word" "$size"
    stop
done

# At run time, from the settings menu: the window grows with the panel.
set_gui_size m
run_jalv GDK_SCALE=1
expect_panel jalv_m 1
pick_gui_size 5
expect_jalv_window jalv_menu_xl 1920x1325
expect_panel jalv_menu_xl 1.5
stop
expect "the menu's choice is saved" grep -q '"gui_size": "xl"' "$settings_file"

# VST3 has no real host here: JUCE's own hosting. (LV2 has jalv above.)
set_gui_size xl
start host_vst3 "$host" editor --format VST3 "$vst3"
expect_panel kt650_host_VST3_xl 1.5
expect "kt650-host (VST3): the host's window is the editor's 1920 x 1325" has_window_of_size 1920x1325
stop

# --- Nothing opens larger than the screen ----------------------------------------------
stop_x
start_x 1920x1200
set_gui_size xxl
before=$(cat "$settings_file")
start standalone "$standalone"
# 883 pixels at most 1136 high: 64 are kept for the title bar and the host's strip.
expect_panel standalone_xxl_on_1920x1200 "$(awk 'BEGIN { print 1136 / 883 }')"
window=$(top_level KT-650)
read -r w h x y <<<"$(echo "$window" | tr 'x+' '  ')"
expect "the Standalone window ($window) lies within the 1920 x 1200 screen" \
    test -n "$window" -a "$x" -ge 0 -a "$y" -ge 0 -a $((x + w)) -le 1920 -a $((y + h)) -le 1200
expect "the settings button (bottom right of the panel) is on the screen" \
    test -n "$EX" -a $((EX + 1257 * 1136 / 883)) -le 1920 -a $((EY + 883 * 1136 / 883)) -le 1200
stop
expect "the settings file keeps the user's XXL" test "$(cat "$settings_file")" = "$before"


# --- The desktop's scale: 2x from GDK_SCALE, XSETTINGS and the Xft.dpi resource -------
stop_x
start_x 3840x2400 192
set_gui_size m

run_jalv GDK_SCALE=2
expect_panel jalv_gdk_scale_2 2
expect_jalv_window jalv_gdk_scale_2 2560x1766
stop

printf 'Gdk/WindowScalingFactor 2\nXft/DPI 196608\n' >"$work/xsettingsd.conf"
xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
xsettings_pid=$!
pids+=("$xsettings_pid")
sleep 1
run_jalv
expect_panel jalv_xsettings_2 2
expect_jalv_window jalv_xsettings_2 2560x1766
stop
start standalone "$standalone"
expect_panel standalone_xsettings_2 2
stop
stop_pid "$xsettings_pid"

echo "Xft.dpi: 192" | xrdb -nocpp -merge
start standalone "$standalone"
expect_panel standalone_xft_dpi_192 2
stop
set_gui_size xs
run_jalv
expect_panel jalv_xft_dpi_192_xs 1.6
expect_jalv_window jalv_xft_dpi_192_xs 2048x1413
stop

finish
