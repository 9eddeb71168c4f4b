#!/usr/bin/env bash
# Installs what is missing, builds the plug-ins and installs them for the current user.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target KT650_VST3 KT650_LV2 KT650_Standalone kt650-render

artefacts=build/source/KT650_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/KT-650.vst3" "$HOME/.lv2/KT-650.lv2"
cp -r "$artefacts/VST3/KT-650.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/KT-650.lv2" "$HOME/.lv2/"
echo "VST3 installed to $HOME/.vst3/KT-650.vst3"
echo "LV2 installed to $HOME/.lv2/KT-650.lv2"
echo "Standalone built at $(pwd)/$artefacts/Standalone/KT-650"

# The demo through every factory program, one file each, to hear them side by side.
render=build/tools/render/kt650-render
demo_dir="$(pwd)/out/demo"
mkdir -p "$demo_dir"
"$render" --list | sed -n '/^programs:/,/^$/s/^  \([0-9][0-9]*\)  \(.*\)$/\1\t\2/p' |
  while IFS=$'\t' read -r number name; do
    "$render" --demo "$demo_dir/$(printf '%02d' "$number")-$name.wav" --program "$number" > /dev/null
  done
echo "Demo renders of the factory programs written to $demo_dir"
