#!/usr/bin/env bash
# Runs a command on a private X server: Xvfb picks a display nobody uses and reports it.
# Exit 77 (skipped) when no X server can be started.
# Usage: with_display.sh COMMAND [ARGUMENTS...]
set -uo pipefail

if ! command -v Xvfb > /dev/null; then
    echo "SKIP: no Xvfb"
    exit 77
fi

work="$(mktemp -d)"
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2> /dev/null
        wait "$xvfb" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!

if ! read -r -t 20 number < "$work/display"; then
    echo "SKIP: Xvfb could not start: $(tail -n 1 "$work/xvfb.log")"
    exit 77
fi

DISPLAY=":$number" "$@"
