# Shared by the window tests (sourced): a scratch folder ($work), the processes to end
# on exit (add them to the array pids), a private X server, screenshots, and the check
# report.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
expect() { # expect DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "PASS $what"; passed=$((passed + 1)); else echo "FAIL $what"; failed=$((failed + 1)); fi
}
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

stop_pid() { # stop_pid PID: ends one process we started and waits for it
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# start_x WIDTHxHEIGHT [DPI]: a private X server on a display number nobody uses (kept
# as it is between clients, so X resources set with xrdb stay); sets
# DISPLAY and xvfb_pid, or leaves DISPLAY empty when none starts.
start_x() {
    local geometry=$1 dpi=${2:-96} n
    DISPLAY= xvfb_pid=
    for n in $(seq $((100 + $$ % 400)) $((110 + $$ % 400))); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${geometry}x24" -dpi "$dpi" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        local pid=$!
        for _ in $(seq 50); do
            DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && { DISPLAY=":$n"; break; }
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -n "$DISPLAY" ]; then
            xvfb_pid=$pid
            pids+=("$pid")
            break
        fi
        stop_pid "$pid"
    done
    export DISPLAY
}

stop_x() {
    [ -n "${xvfb_pid:-}" ] && stop_pid "$xvfb_pid"
    xvfb_pid=
}

shot() { xwd -root -silent | convert xwd:- "$1"; }
