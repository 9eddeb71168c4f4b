#!/usr/bin/env bash
# The built Standalone on a private JACK server (dummy driver) and a private X server:
# set up in its settings file to use JACK, it registers its ports, connects them to the
# device it was given, and passes audio through. With "Power" off the output is the input
# delayed by the plug-in's latency, which jack_iodelay measures to the sample: a loop
# through the Standalone takes exactly that much longer than the same loop without it.
# Usage: standalone_jack_check.sh PATH/TO/KT-650 (the Standalone's executable)
# Exits 77 (skipped) when no X server can be started.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../editor_window/x_session.sh" # work, pids, start_x, stop_x
source "$here/host_check_common.sh"

app="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
cleanup() {
  for pid in "${pids[@]}"; do stop_pid "$pid"; done
  stop_x
  stop_jack
  rm -rf "$work"
}
trap cleanup EXIT

start_x 1600x1000
if [ -z "$DISPLAY" ]; then
  echo "SKIP: Xvfb could not start: $(tail -1 "$work/xvfb.log" 2>/dev/null)"
  exit 77
fi
start_jack "$work" || exit 1

client="$(expected name)"
latency="$(expected latency)"

# The plug-in's saved state with "Power" off, as the Standalone keeps it in its settings
# file: JUCE's envelope (magic, length, XML, a zero byte) in JUCE's base64 ("<size>." and
# six bits a character, least significant first).
juce_base64() { # juce_base64 SIZE < BYTES
  od -An -v -tu1 | awk -v size="$1" '
    BEGIN { alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"; text = size "." }
    { for (i = 1; i <= NF; i++) {
        bits += $i * 2 ^ count; count += 8
        while (count >= 6) { text = text substr(alphabet, bits % 64 + 1, 1); bits = int(bits / 64); count -= 6 } } }
    END { if (count > 0) text = text substr(alphabet, bits % 64 + 1, 1); print text }'
}
xml='<?xml version="1.0" encoding="UTF-8"?> <OK><PARAM id="Power" value="0.0"/></OK>'
length=${#xml}
power_off_state="$({ printf 'VC2!'; printf "\\x$(printf %02x $((length % 256)))\\x$(printf %02x $((length / 256)))\\x00\\x00"; printf '%s\0' "$xml"; } | juce_base64 $((length + 9)))"

# The Standalone's settings: JACK, in and out on the server's "system" ports, the input
# not muted (the Standalone mutes it by default against feedback), and the state.
export HOME="$work/home"
mkdir -p "$HOME/.config"
cat > "$HOME/.config/$client.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioInputDeviceName="system" audioOutputDeviceName="system"
                 audioDeviceRate="$jack_rate" audioDeviceBufferSize="$jack_period"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$power_off_state"/>
</PROPERTIES>
EOF

"$app" > "$work/app.log" 2>&1 &
pids+=($!)

ports=(in_1 in_2 out_1 out_2)
for _ in $(seq 100); do
  jack_lsp 2>/dev/null | grep -qx "$client:out_2" && break
  sleep 0.2
done
jack_lsp -c > "$work/ports.txt" 2>&1
for port in "${ports[@]}"; do
  grep -qx "$client:$port" "$work/ports.txt"
  expect $? "the Standalone registers the JACK port $client:$port"
done

# Connected to the device of its settings: system:capture_N feeds in_N, out_N feeds
# system:playback_N.
for n in 1 2; do
  jack_lsp -c "$client:in_$n" | grep -qx "   system:capture_$n"
  expect $? "$client:in_$n is connected from system:capture_$n"
  jack_lsp -c "$client:out_$n" | grep -qx "   system:playback_$n"
  expect $? "$client:out_$n is connected to system:playback_$n"
done

# measure_loop [IN OUT]: jack_iodelay's round trip in frames, from its output through
# the ports IN and OUT back to its input, or straight back; empty when it finds none.
measure_loop() {
  local log="$work/iodelay-$#.log"
  stdbuf -oL jack_iodelay > "$log" 2>&1 &
  local pid=$!
  for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -qx "jack_delay:in" && break; sleep 0.1; done
  if [ $# -eq 2 ]; then
    jack_connect jack_delay:out "$1"
    jack_connect "$2" jack_delay:in
  else
    jack_connect jack_delay:out jack_delay:in
  fi
  for _ in $(seq 100); do
    [ "$(grep -c 'total roundtrip latency' "$log")" -ge 4 ] && break
    sleep 0.2
  done
  stop_pid "$pid"
  grep 'total roundtrip latency' "$log" | tail -n 1 | awk '{ print $1 }'
}

direct="$(measure_loop)"
through="$(measure_loop "$client:in_1" "$client:out_1")"
echo "round trip: $direct frames directly, $through frames through $client"
awk -v direct="$direct" -v through="$through" -v latency="$latency" \
  'BEGIN { exit !(direct != "" && through != "" && (through - direct - latency) ^ 2 < 0.01) }'
expect $? "audio passes through the Standalone delayed by exactly its latency of $latency samples"

if [ "$failed" -ne 0 ]; then cat "$work/ports.txt" "$work/app.log"; fi
finish
