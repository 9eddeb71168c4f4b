# Shared by the lilv and jalv checks: reading the expectations and reporting.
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
