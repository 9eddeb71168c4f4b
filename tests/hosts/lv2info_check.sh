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
expect_contains "$work/info.txt" "Author Email:      mailto:" "the author's address is an e-mail address"

# The plug-in's class by its name, which lilv knows from the LV2 core bundle.
mkdir "$work/core" && ln -s /usr/lib/lv2/core.lv2 "$work/core/"
LV2_PATH="$LV2_PATH:$work/core" lv2info "$uri" > "$work/info-with-core.txt" 2>&1
expect_contains "$work/info-with-core.txt" "Class:             Delay Plugin" "filed as a delay"

# Every choice list's scale points carry the values a host sends for them, the choice
# indexes 0 to n - 1, and the range ends at n - 1.
scale_points="$(awk -v RS= '/lv2:scalePoint/ {
    n = 0; ok = 1
    for (i = 1; i <= NF; ++i) if ($i == "rdf:value") { if ($(i + 1) != n) ok = 0; ++n }
    if (! match($0, /lv2:maximum [0-9]+/) || substr($0, RSTART + 12, RLENGTH - 12) != n - 1) ok = 0
    print $1, n, (ok ? "right" : "wrong")
  }' "$bundle/dsp.ttl")"
expect "$(printf '%s\n' "$scale_points" | grep -q ' wrong$'; [ $? -ne 0 ] && [ -n "$scale_points" ]; echo $?)" \
  "scale points are choice indexes: $(printf '%s' "$scale_points" | tr '\n' ';')"
while IFS= read -r line; do
  id="${line%% = *}"
  count="$(wc -w <<< "${line#* = }")"
  expect_contains <(printf '%s\n' "$scale_points") "plug:$(lv2_symbol "$id") $count right" \
    "\"$id\" has a scale point for each of its $count choices"
done < <(expected choices)
expect_contains "$work/info.txt" "Has latency:       yes" "reports a latency"
expect_contains "$work/info.txt" "Designation: http://lv2plug.in/ns/lv2core#latency" "has a latency port"

while IFS= read -r id; do
  expect_contains "$work/description.ttl" "$uri:$(lv2_symbol "$id")>" "parameter \"$id\" is writable"
done < <(parameter_ids)

while IFS= read -r name; do
  grep -qx "[[:space:]]*$name" "$work/info.txt"
  expect $? "preset \"$name\""
done < <(expected program)

finish
