#!/usr/bin/env bash
# jalv, a real LV2 host, runs the built bundle on a private JACK server (dummy driver,
# no real-time) and lists the plug-in's controls and presets.
# Usage: jalv_check.sh PATH/TO/KT-650.lv2
set -uo pipefail
source "$(dirname "$0")/host_check_common.sh"

bundle="$(cd "$1" && pwd)" || exit 1
work="$(mktemp -d)"
trap 'stop_jack; rm -rf "$work"' EXIT

export LV2_PATH="$(dirname "$bundle")"
start_jack "$work" || exit 1

uri="$(lv2ls | head -n 1)"
if [ -z "$uri" ]; then
  echo "FAIL no LV2 plug-in in $LV2_PATH"
  exit 1
fi

# jalv's console reads commands from its input and quits when the input ends; the
# pause lets it answer before that.
{ printf 'controls\npresets\n'; sleep 3; } | timeout 60 jalv -n "$JACK_DEFAULT_SERVER-jalv" "$uri" > "$work/jalv.txt" 2>&1
expect $? "jalv runs $uri and quits cleanly"

expect_contains "$work/jalv.txt" "Plugin:       $uri" "jalv loaded the plug-in"
expect_contains "$work/jalv.txt" "Sample rate:  $jack_rate Hz" "on the JACK server's rate"

while IFS= read -r id; do
  grep -q "_$(lv2_symbol "$id") = " "$work/jalv.txt"
  expect $? "control \"$id\""
done < <(parameter_ids)

while IFS= read -r name; do
  expect_contains "$work/jalv.txt" "($name)" "preset \"$name\""
done < <(expected program)

if [ "$failed" -ne 0 ]; then cat "$work/jalv.txt"; fi
finish
