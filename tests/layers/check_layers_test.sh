#!/usr/bin/env bash
# Runs the layer check on small made-up trees: one that keeps the order passes; each fault
# must fail the check and be named in its output.
set -uo pipefail
check="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../support/planted_trees.sh"

# make_tree DIR: play includes script and links it; script includes platform and links it.
make_tree() {
  mkdir -p "$1/platform" "$1/script" "$1/play"
  echo '#pragma once' > "$1/platform/p.h"
  echo '#include "platform/p.h"' > "$1/script/s.h"
  echo 'target_link_libraries(koravi_script PUBLIC koravi_platform)' > "$1/script/CMakeLists.txt"
  echo '#include "script/s.h"' > "$1/play/q.h"
  echo 'target_link_libraries(koravi_play PUBLIC koravi_script)' > "$1/play/CMakeLists.txt"
}

make_tree "$tmp/good"
expect "ordered tree passes" 0 "only modules below" "$tmp/good"

make_tree "$tmp/up"
echo '#include "play/q.h"' >> "$tmp/up/script/s.h"
expect "upward include fails" 1 "script (rank 2) includes play (rank 4)" "$tmp/up"

make_tree "$tmp/level"
mkdir -p "$tmp/level/input"
echo '#include "settings/x.h"' > "$tmp/level/script/t.h"
mkdir -p "$tmp/level/settings"
expect "same-rank include fails" 1 "script (rank 2) includes settings (rank 2)" "$tmp/level"

make_tree "$tmp/unlinked"
echo 'target_link_libraries(koravi_play PUBLIC koravi_platform)' > "$tmp/unlinked/play/CMakeLists.txt"
expect "include without link fails" 1 "play includes script but its CMakeLists.txt does not link" "$tmp/unlinked"

make_tree "$tmp/spurious"
echo 'target_link_libraries(koravi_play PUBLIC koravi_script koravi_platform)' > "$tmp/spurious/play/CMakeLists.txt"
expect "link without include fails" 1 "play links koravi_platform but includes nothing" "$tmp/spurious"

make_tree "$tmp/unknown"
mkdir -p "$tmp/unknown/gizmo"
expect "module outside the order fails" 1 "module 'gizmo' has no place" "$tmp/unknown"
exit $status
