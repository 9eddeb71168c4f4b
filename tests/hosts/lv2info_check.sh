#!/usr/bin/env bash
# lilv's lv2info on the built LV2 bundle: name, latency port, parameters and presets.
# Usage: lv2info_check.sh PATH/TO/KT-650.lv2
set -uo pipefail
source "$(dirname "$0")/host_check_common.sh"

bundle="$(cd "$1" && pwd)" || exit 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Only the built bundle's folder is searched.
export LV2_PATH="$(dirname "$bundle")"
uris="$(lv2ls)"
expect "$([ "$(printf '%s\n' "$uris" | grep -c .)" -eq 1 ]; echo $?)" "lv2ls finds exactly one plug-in in the bundle's folder"
uri="$(printf '%s\n' "$uris" | head -n 1)"

lv2info "$uri" > "$work/info.txt" 2>&1
expect $? "lv2info describes $uri"
lv2info -p "$work/description.ttl" "$uri" > /dev/null 2>&1

expect_contains "$work/info.txt" "Name:              $(expected name)" "named $(expected name)"
expect_contains "$work/info.txt" "Has latency:       yes" "reports a latency"
expect_contains "$work/info.txt" "Designation: http://lv2plug.in/ns/lv2core#latency" "has a latency port"

while IFS= read -r id; do
  expect_contains "$work/description.ttl" "$uri:$(lv2_symbol "$id")>" "parameter \"$id\" is writable"
done < <(expected parameter)

while IFS= read -r name; do
  grep -qx "[[:space:]]*$name" "$work/info.txt"
  expect $? "preset \"$name\""
done < <(expected program)

finish
