#!/usr/bin/env bash
# KT-650's LV2 side by side with the tape echoes and reverbs a Linux user would pick
# instead, measured in one run of the shared LV2 peer bench (% of one core).
#
#   bench/lv2-peers/run.sh [PEER_BENCH_DIR] [RATES] [BLOCK] [SECONDS] [REPS] [MODE]
#   bench/lv2-peers/run.sh ../shared/bench/lv2-peers 48000 256 20 3 burst
#   bench/lv2-peers/run.sh ../shared/bench/lv2-peers 48000 256 20 3 tail
#
# Needs the peers installed (see the peer bench's README) and a built LV2 in build/, or in
# the folder KT650_LV2_DIR names (the LV2 folder of another build's artefacts).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
peers=$(cd "${1:-$repo/../shared/bench/lv2-peers}" && pwd)
shift || true

bundle_dir="${KT650_LV2_DIR:-$repo/build/source/KT650_artefacts/Release/LV2}"
[ -d "$bundle_dir/KT-650.lv2" ] || { echo "build the LV2 first: cmake --build build --target KT650_LV2" >&2; exit 1; }
bundle_dir=$(cd "$bundle_dir" && pwd) # the run happens in a scratch folder

work=$(mktemp -d /tmp/kt650-lv2-peers.XXXXXX)
cp -r "$peers"/. "$work"/
rm -f "$work"/lv2perf "$work"/results_*.tsv

uri="https://orvalen.com/plugins/kt650"
p() { printf -- '-p %s:%s=%s ' "$uri" "$1" "$2"; }   # JUCE LV2 parameters travel as patch:Set
{
  echo "KT-650 (default program)|$uri|"
  echo "KT-650 (heavy: All+Rvb, reverb 0.5, wow 1, dropouts 1, sync)|$uri|$(p Mode 10)$(p Reverb_20Volume 0.5)$(p Wow_20Flutter 1)$(p Dropouts 1)$(p Sync 1)"
} >> "$work/bench.conf"

cd "$work"
LV2_PATH="$bundle_dir:${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}" ./run_bench.sh "$@"
echo "results kept in $work"
