#!/usr/bin/env bash
# Opens the KT-650 editor in a real window on a private X server and works it as a user
# would: turns a knob, flips a switch, presses the tap button, switches Power off and on,
# opens the settings menu and the About panel. Each step is judged from screenshots
# against the panel art; through the JUCE host, the parameter changes the plug-in
# reports are checked as well.
#
#   editor_window_test.sh standalone KT-650-APP SCREEN-CHECK ART-DIR OUT-DIR
#   editor_window_test.sh VST3|LV2 BUNDLE SCREEN-CHECK ART-DIR OUT-DIR KT650-HOST
#
# Prints one line per check and "N passed, N failed"; exit 77 when Xvfb cannot start.
set -uo pipefail

mode=$1 target=$2 check=$3 art=$4 out=$5 host=${6:-}
background="$art/product/Background.png"
background_off="$art/product/BackgroundOff.png"
about="$art/product/About.png"

source "$(dirname "$0")/x_session.sh"
mkdir -p "$out" "$work/home/Documents"
rm -f "$out"/*.png

# The same, retried for a few seconds: under load a window may draw or a host may hear
# of a change late. With a screenshot name, that screenshot is taken again each time.
expect_soon() { # expect_soon DESCRIPTION [--shot NAME] COMMAND...
    local what=$1 name=; shift
    if [ "$1" = --shot ]; then name=$2; shift 2; fi
    for _ in $(seq 25); do
        [ -n "$name" ] && shot "$work/$name.png"
        "$@" && { echo "PASS $what"; passed=$((passed + 1)); return; }
        sleep 0.4
    done
    echo "FAIL $what"; failed=$((failed + 1))
}

start_x 1600x1000
if [ -z "$DISPLAY" ]; then
    echo "SKIP: Xvfb could not start: $(cat "$work/xvfb.log" 2>/dev/null | tail -1)"
    exit 77
fi

# Our own home folder: the settings file and the Standalone's own settings land there.
export HOME="$work/home"
log="$work/app.log"
if [ "$mode" = standalone ]; then
    "$target" >"$log" 2>&1 &
else
    "$host" editor --format "$mode" "$target" >"$log" 2>&1 &
fi
pids+=($!)

# The editor is wherever its window was put: find the panel photograph on the screen.
EX= EY=
for _ in $(seq 60); do
    sleep 0.5
    shot "$work/open.png"
    if position=$("$check" locate "$work/open.png" "$background" 2>/dev/null); then
        read -r EX EY <<<"$position"
        break
    fi
done
if [ -z "$EX" ]; then
    echo "FAIL the editor shows the KT-650 panel (no panel found on the screen)"
    cat "$log"
    cp "$work/open.png" "$out/failed_open.png" 2>/dev/null
    failed=$((failed + 1))
    finish
fi
echo "editor at $EX,$EY"
sleep 1
shot "$work/open.png"

# Panel coordinates to screen coordinates.
at() { echo $((EX + $1)) $((EY + $2)); }
# Which art the panel shows: 1 the photograph, 2 the powered-off photograph, 3 About.
shows_art() { [ "$("$check" shows "$1" "$EX" "$EY" "$background" "$background_off" "$about" 2>/dev/null)" = "$2" ]; }
differs() { # differs A B X Y W H: mean difference of a panel region in two screenshots
    "$check" differs "$1" "$2" $((EX + $3)) $((EY + $4)) "$5" "$6"
}
changed() { awk -v d="$(differs "$@")" 'BEGIN { exit !(d > 2.0) }'; }
unchanged() { awk -v d="$(differs "$@")" 'BEGIN { exit !(d < 0.5) }'; }
last_value() { grep "^parameter $1 " "$log" | tail -1 | awk '{ print $NF }'; }
value_near() { awk -v v="$(last_value "$1")" -v want="$2" 'BEGIN { exit !(v != "" && v - want < 0.02 && want - v < 0.02) }'; }
hosted() { [ "$mode" != standalone ]; }

expect "the window shows the panel photograph, powered on" shows_art "$work/open.png" 1
"$check" crop "$work/open.png" "$EX" "$EY" 1280 883 "$out/editor.png"

# Input knob: 43 pixels up at normal sensitivity (215 px for the whole range) is +0.2.
xdotool mousemove $(at 131 420) mousedown 1
for y in 415 405 395 385 377; do xdotool mousemove $(at 131 $y); sleep 0.05; done
xdotool mouseup 1
expect_soon "dragging the Input knob turns it" --shot knob changed "$work/open.png" "$work/knob.png" 83 353 96 96
expect "the Output knob stays" unchanged "$work/open.png" "$work/knob.png" 1097 353 96 96
hosted && expect_soon "the host sees In vol go to 0.7" value_near "In vol" 0.7

# Send switch.
xdotool mousemove $(at 108 594) click 1
expect_soon "clicking Send flips the switch" --shot send changed "$work/knob.png" "$work/send.png" 72 569 72 50
hosted && expect_soon "the host sees Send go to Echo" value_near "Send" 1

# Tap button: down while held, up on release.
xdotool mousemove $(at 308 594) mousedown 1
expect_soon "the tap button shows pressed while held" --shot tap_down changed "$work/send.png" "$work/tap_down.png" 283 569 51 50
hosted && expect_soon "Tap Tempo is 1 while the button is held" value_near "Tap Tempo" 1
xdotool mouseup 1
expect_soon "the tap button comes up on release" --shot tap_up unchanged "$work/send.png" "$work/tap_up.png" 283 569 51 50
hosted && expect_soon "Tap Tempo is 0 after release" value_near "Tap Tempo" 0

# Power off with the right-hand switch; the lamp follows and the photograph goes dark.
xdotool mousemove $(at 1170 594) click 1
expect_soon "Power off shows the powered-off photograph" --shot off shows_art "$work/off.png" 2
expect "the Power lamp follows the switch" changed "$work/tap_up.png" "$work/off.png" 86 133 90 90
hosted && expect_soon "the host sees Power off" value_near "Power" 0
"$check" crop "$work/off.png" "$EX" "$EY" 1280 883 "$out/powered_off.png"

xdotool mousemove $(at 131 178) click 1
expect_soon "the Power lamp switches it on again" --shot on shows_art "$work/on.png" 1
expect "the Power switch follows the lamp" unchanged "$work/tap_up.png" "$work/on.png" 1134 569 72 50
hosted && expect_soon "the host sees Power on" value_near "Power" 1

# Right-click on the photograph opens the settings menu by the pointer; Escape, or a
# click elsewhere, closes it.
xdotool mousemove $(at 640 500) click 3
expect_soon "a right-click opens the settings menu" --shot menu changed "$work/on.png" "$work/menu.png" 440 300 400 400
cp "$work/menu.png" "$out/menu.png"
xdotool key Escape
xdotool mousemove $(at 640 870) click 1 # on the bar, where a click does nothing else
expect_soon "the menu closes again" --shot menu_closed unchanged "$work/on.png" "$work/menu_closed.png" 440 300 400 400

# The strip across the top brings the About panel; a click on it sends it back.
xdotool mousemove $(at 640 90) click 1
expect_soon "the top strip shows the About panel" --shot about shows_art "$work/about.png" 3
"$check" crop "$work/about.png" "$EX" "$EY" 1280 883 "$out/about.png"
xdotool mousemove $(at 640 400) click 1
expect_soon "a click on the About panel hides it" --shot about_closed shows_art "$work/about_closed.png" 1

# "Save Preset..." (the menu's last item) opens JUCE's own save dialog in the documents
# folder; the file holds what the panel shows after the steps above.
preset="$HOME/Documents/kt650-preset.h"
preset_written() {
    [ -f "$preset" ] && [ "$(head -1 "$preset")" = $'Preset for KT-650\r' ] \
        && grep -q $'^In vol: 0\.[67][0-9]*\r$' "$preset" && grep -q $'^Send: 1 Echo\r$' "$preset" \
        && [ "$(grep -c $'^Power: 1 On\r$' "$preset")" = 2 ]
}
window() { # X Y WIDTH HEIGHT of the largest visible window whose name matches $1
    local best=0 found=1
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ $((WIDTH * HEIGHT)) -gt "$best" ]; then
            best=$((WIDTH * HEIGHT)); echo "$X $Y $WIDTH $HEIGHT" >"$work/window"; found=0
        fi
    done
    [ "$found" = 0 ] && cat "$work/window"
}
wait_for_window() { for _ in $(seq 30); do window "$1" && return; sleep 0.3; done; return 1; }

xdotool mousemove $(at 640 500) click 3
if menu=$(wait_for_window "^menu$"); then
    read -r mx my mw mh <<<"$menu"
    sleep 0.6 # a menu ignores clicks in its first moments, as the opening click comes up
    xdotool mousemove $((mx + 40)) $((my + mh - 14)) click 1
fi
if dialog=$(wait_for_window "^Save Preset"); then
    read -r dx dy dw dh <<<"$dialog"
    sleep 0.5
    xdotool mousemove $((dx + dw / 2)) $((dy + dh - 63)) click 1 # the file name box
    xdotool type --delay 20 "kt650-preset.h"
    xdotool key Return
fi
expect_soon "Save Preset... writes the panel's settings to the chosen file" preset_written

expect "the $mode editor is still running" kill -0 "${pids[1]}"
finish
