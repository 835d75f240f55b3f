#!/usr/bin/env bash
# Runs the format check on small made-up trees with the repo's style: a formatted tree passes;
# a drifted header or source in any checked folder fails and is named.
set -uo pipefail
check="$1"
style="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/planted_trees.sh"

# make_tree DIR: one formatted header and source, and a file the check must ignore.
make_tree() {
  mkdir -p "$1/src/m" "$1/tests" "$1/tools" "$1/bench" "$1/fuzz"
  cp "$style" "$1/.clang-format"
  printf '#pragma once\n\nint Add(int a, int b);\n' > "$1/src/m/m.h"
  # 90 columns: formatted under the repo's 100-column limit, not under an 80-column default.
  printf 'int AddThree(int first_value, int second_value, int third_value) { return first_value; }\n' \
    > "$1/src/m/m.cpp"
  printf 'int   not_checked ( ) ;\n' > "$1/src/m/notes.txt"
}

make_tree "$tmp/good"
expect "formatted tree passes" 0 "all 2 files formatted" "$tmp/good"

for spot in src/m/m.h tests/t.cpp tools/x.cpp bench/b.cpp fuzz/f.cpp; do
  dir="$tmp/bad_${spot//\//_}"
  make_tree "$dir"
  printf 'int   Drift ( int a ){return a;}\n' > "$dir/$spot"
  expect "drift in $spot fails" 1 "  $spot" "$dir"
done

exit $status
