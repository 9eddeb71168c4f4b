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

# Wake-ups of each thread of process $1 so far, one "thread count" line per thread.
wakeups() {
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null)"
  done | sort
}

# jalv's console reads commands from its input and quits when the input ends; the
# pause lets it answer before that.
{ printf 'controls\npresets\n'; sleep 5; } | timeout 60 jalv -n "$JACK_DEFAULT_SERVER-jalv" "$uri" > "$work/jalv.txt" 2>&1 &
jalv_job=$!

# While it runs with no editor open, no thread of the host wakes more than 500 times a
# second. JUCE's message thread for plug-ins would look at its queue a thousand times a
# second if the plug-in did not let its sleeps run late.
sleep 2
jalv_pid=$(pgrep -P "$jalv_job" -x jalv)
before=$(wakeups "$jalv_pid")
sleep 2
busiest=$(join <(echo "$before") <(wakeups "$jalv_pid") | awk '{ rate = ($3 - $2) / 2; if (rate > most) most = rate } END { print int(most) }')
[ "${busiest:-1000000}" -lt 500 ]
expect $? "the host's busiest thread wakes $busiest times a second, under 500"

wait "$jalv_job"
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
