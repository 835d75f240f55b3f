#!/usr/bin/env bash
# The modules under src/ depend one way, lower to higher:
#
#   platform → resources → settings, script, import → input, midi, records, songs → play → screens → app
#
# A module includes only modules of a lower rank, and its CMakeLists.txt links exactly the
# modules it includes. This script reads the include lines and the link lines and names every
# edge that breaks either rule; it exits 1 when there is one. Usage: check-layers.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

declare -A rank=([platform]=0 [resources]=1 [settings]=2 [script]=2 [import]=2 [input]=3 [midi]=3
                 [records]=3 [songs]=3 [play]=4 [screens]=5 [app]=6)
failures=0
fail() { echo "layers: $*"; failures=$((failures + 1)); }

for dir in "$src"/*/; do
  mod=$(basename "$dir")
  if [[ -z "${rank[$mod]+x}" ]]; then
    fail "module '$mod' has no place in the order; add it to scripts/check-layers.sh"
    continue
  fi
  # Modules this one includes (first path component of every quoted include).
  included=$(grep -rhoE '^\s*#\s*include\s+"[a-z_]+/' "$dir" --include='*.h' --include='*.cpp' \
             | sed -E 's/.*"([a-z_]+)\/.*/\1/' | sort -u | grep -vx "$mod" || true)
  for dep in $included; do
    if [[ -z "${rank[$dep]+x}" ]]; then
      fail "$mod includes '$dep', which is not a module"
    elif (( rank[$dep] >= rank[$mod] )); then
      where=$(grep -rlE "^\s*#\s*include\s+\"$dep/" "$dir" | head -1)
      fail "$mod (rank ${rank[$mod]}) includes $dep (rank ${rank[$dep]}): ${where#$src/}"
    fi
  done
  [[ "$mod" == platform || ! -f "$dir/CMakeLists.txt" ]] && continue
  # Modules its CMake target links (koravi_X; the platform backends count as platform).
  linked=$(grep -oE 'koravi_[a-z_]+' "$dir/CMakeLists.txt" | sed -E 's/^koravi_//; s/^platform_.*/platform/' \
           | grep -vx "$mod" | sort -u || true)
  for dep in $included; do
    grep -qx "$dep" <<<"$linked" || fail "$mod includes $dep but its CMakeLists.txt does not link koravi_$dep"
  done
  for dep in $linked; do
    [[ -z "${rank[$dep]+x}" ]] && continue
    grep -qx "$dep" <<<"$included" || fail "$mod links koravi_$dep but includes nothing of it"
  done
done
if (( failures )); then
  echo "layers: $failures problem(s)"
  exit 1
fi
echo "layers: every module includes and links only modules below it"
