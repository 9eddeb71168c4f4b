# Shared by the host checks: reading the expectations, a private JACK server, reporting.
# Usage in a check: source this file, call expect_contains / expect, then finish.

expected_file="$(dirname "${BASH_SOURCE[0]}")/kt650_expected.txt"

# The values of one kind of line in kt650_expected.txt ("parameter", "program", ...).
expected() {
  sed -n "s/^$1 //p" "$expected_file"
}

# The parameter IDs, in host order.
parameter_ids() {
  expected parameter | sed 's/ = .*//'
}

# JUCE's LV2 wrapper names a parameter's port or property after its ID, spaces as "_20".
lv2_symbol() {
  printf '%s' "${1// /_20}"
}

# A private JACK server on the dummy driver (no sound card, no real-time rights needed):
# start_jack FOLDER sets JACK_DEFAULT_SERVER for the clients started after it and
# jackd_pid, or prints the server's log and fails; stop_jack ends it.
jack_rate=48000
jack_period=256

start_jack() {
  export JACK_DEFAULT_SERVER="kt650-test-$$-$RANDOM"
  export JACK_NO_AUDIO_RESERVATION=1
  jackd --name "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$jack_rate" -p "$jack_period" > "$1/jackd.log" 2>&1 &
  jackd_pid=$!
  if ! timeout 20 jack_wait --wait --timeout 15 > /dev/null 2>&1; then
    echo "FAIL the JACK server \"$JACK_DEFAULT_SERVER\" did not start:"
    cat "$1/jackd.log"
    return 1
  fi
}

stop_jack() {
  if [ -n "${jackd_pid:-}" ]; then
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
  fi
}

passed=0
failed=0

expect() { # CONDITION_EXIT_CODE DESCRIPTION
  if [ "$1" -eq 0 ]; then
    echo "PASS $2"; passed=$((passed + 1))
  else
    echo "FAIL $2"; failed=$((failed + 1))
  fi
}

expect_contains() { # FILE FIXED_TEXT DESCRIPTION
  grep -qF -- "$2" "$1"
  expect $? "$3"
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
