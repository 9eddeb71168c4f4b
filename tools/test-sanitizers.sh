#!/usr/bin/env bash
# Builds KT-650 with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitizers/
# and runs test suites under them: dsp, plugin and stress (the stress host with the
# built VST3 and LV2), or those named, e.g. `tools/test-sanitizers.sh dsp stress`.
# A sanitizer report fails the test it comes from.
set -euo pipefail
cd "$(dirname "$0")/.."

suites=("$@")
if ((${#suites[@]} == 0)); then suites=(dsp plugin stress); fi

targets=()
for suite in "${suites[@]}"; do
  case "$suite" in
    dsp) targets+=(kt650_dsp_tests) ;;
    plugin) targets+=(kt650_plugin_tests) ;;
    stress) targets+=(kt650-stress KT650_VST3 KT650_LV2) ;;
    *) echo "test-sanitizers: unknown suite \"$suite\" (dsp, plugin, stress)" >&2; exit 2 ;;
  esac
done

tools/install-deps.sh
cmake -S . -B build-sanitizers -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT650_SANITIZERS=ON
cmake --build build-sanitizers -j"$(nproc)" --target "${targets[@]}"

# Leaks count as errors too, but for the known ones of the LV2 hosting library.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
labels="$(IFS='|'; echo "${suites[*]}")"
ctest --test-dir build-sanitizers --output-on-failure -j"$(nproc)" -L "^($labels)\$"
