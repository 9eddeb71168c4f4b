#!/usr/bin/env bash
# Runs the processor benchmark of two builds in turn, PAIRS times, and prints each build's
# median real-time factor with its range. On a shared machine the load moves from run to
# run; taking turns exposes both builds to it alike, so their medians compare.
# Usage: bench/compare-builds.sh BUILD_A BUILD_B [PAIRS] [FILTER]
#   e.g. bench/compare-builds.sh build ../other/build 10 'realTimeFactor/heavy/48000'
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,6p' "$0"; exit 2; }
a="$1" b="$2" pairs="${3:-10}" filter="${4:-realTimeFactor/heavy/48000}"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT

for ((i = 0; i < pairs; ++i)); do
  for build in "$a" "$b"; do
    factor="$("$build/bench/processor/kt650_processor_bench" --benchmark_filter="$filter" 2> /dev/null \
      | grep -o 'realtime_x=[0-9.]*' | head -n 1 | cut -d= -f2)"
    printf '%s %s\n' "$build" "$factor" >> "$results"
  done
done

for build in "$a" "$b"; do
  awk -v name="$build" '$1 == name { print $2 }' "$results" | sort -n | awk -v name="$build" \
    '{ x[NR] = $1 } END { m = NR % 2 ? x[(NR + 1) / 2] : (x[NR / 2] + x[NR / 2 + 1]) / 2;
       printf "%s: median %.2fx (%.2f to %.2f, %d runs)\n", name, m, x[1], x[NR], NR }'
done
