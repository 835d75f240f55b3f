#!/usr/bin/env bash
# option.dat's integers are read and written by the settings codec alone: everything else
# uses the typed Settings. This script names every C++ line outside the codec
# (src/settings/settings_codec*) that reaches the raw record: its type, the codec's access to
# the kept record, or a reserved word of the record. Exits 1 when there is one.
# Usage: check-settings-codec.sh [REPO_DIR]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

raw='\b(SettingsRecord|SettingsCodec|optionRecord_|reserved604|reserved664)\b'
# The model header declares the codec's friend and the kept record; nothing else of it.
declared='^src/settings/settings\.h:[0-9]+:[[:space:]]*(friend struct SettingsCodec;|std::array<uint8_t, kOptionFileSize - 4> optionRecord_\{\};)'

dirs=()
for d in src tools tests bench fuzz; do [[ -d "$d" ]] && dirs+=("$d"); done
found=$(grep -rnE "$raw" "${dirs[@]}" --include='*.h' --include='*.cpp' --include='*.cc' \
        | grep -vE '^src/settings/settings_codec[^/]*:' | grep -vE "$declared" || true)
if [[ -n "$found" ]]; then
  echo "settings codec: option.dat's raw record is used outside src/settings/settings_codec*:"
  echo "$found" | sed 's/^/  /'
  echo "settings codec: read and write the typed Settings instead"
  exit 1
fi
echo "settings codec: only the codec reads option.dat's integers"
