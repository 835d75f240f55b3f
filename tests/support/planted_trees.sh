# Sourced by the tests of the tree checks (format, layers, settings codec): each plants small
# made-up trees in "$tmp" (removed when the test ends), runs the check on each with `expect`
# and ends with `exit $status`. The sourcing script sets `check`, the check script, first.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# expect NAME WANT_EXIT PATTERN DIR: the check on DIR exits WANT_EXIT and says PATTERN.
expect() {
  out=$(bash "$check" "$4" 2>&1); got=$?
  if [[ $got -ne $2 ]] || ! grep -q -- "$3" <<<"$out"; then
    echo "FAIL $1: exit $got, output: $out"; status=1
  else
    echo "ok   $1"
  fi
}
