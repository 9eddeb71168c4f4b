#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua on Ardour's own dummy audio backend), with the built LV2
# and VST3 on one track: a preset at creation, the values Ardour knows, save and reload.
# ardour_session.lua does the work; this sets up a private Ardour configuration.
# Usage: ardour_check.sh PATH/TO/KT-650.lv2 PATH/TO/KT-650.vst3
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/host_check_common.sh"

lv2_bundle="$(cd "$1" && pwd)" || exit 1
vst3_bundle="$(cd "$2" && pwd)" || exit 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ardour hides its dummy backend unless told otherwise, and finds VST3 plug-ins on the
# configured path once its scanner has indexed them.
export HOME="$work/home"
mkdir -p "$HOME/.config/ardour7"
cat > "$HOME/.config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-vst3" value="$(dirname "$vst3_bundle")"/>
  </Config>
</Ardour>
EOF
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$vst3_bundle"
expect $? "Ardour's scanner indexes the VST3"

export LV2_PATH="$(dirname "$lv2_bundle"):/usr/lib/lv2"
export KT650_EXPECTED="$expected_file"
export KT650_LV2_URI="$(sed -n 's/^<\(.*\)>$/\1/p' "$lv2_bundle/manifest.ttl" | head -n 1)"

# Ardour's engine can hang on its way down; a run that times out is tried once more.
for attempt in 1 2; do
  rm -rf "$work/session"
  export KT650_SESSION="$work/session"
  timeout 300 ardour7-lua "$here/ardour_session.lua" > "$work/ardour.txt" 2>&1
  status=$?
  [ "$status" -ne 124 ] && break
  echo "ardour7-lua timed out (attempt $attempt)"
done

grep -E '^(PASS|FAIL) ' "$work/ardour.txt"
passed=$((passed + $(grep -c '^PASS ' "$work/ardour.txt")))
failed=$((failed + $(grep -c '^FAIL ' "$work/ardour.txt")))
grep -q '^0 failed$' "$work/ardour.txt"
expect $? "the Ardour session ran to its end (exit status $status)"

if [ "$failed" -ne 0 ]; then cat "$work/ardour.txt"; fi
finish
