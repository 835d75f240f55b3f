#!/usr/bin/env bash
# Runs the settings-codec check on small made-up trees: the codec's own use of the record
# passes; a use anywhere else fails the check and is named in its output.
set -uo pipefail
check="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../support/planted_trees.sh"

# make_tree DIR: a codec that owns the record, a header that befriends it, a reader of the model.
make_tree() {
  mkdir -p "$1/src/settings" "$1/src/play" "$1/tools/t" "$1/tests/x"
  printf 'struct SettingsRecord { int reserved604; };\nstruct SettingsCodec {};\n' \
    > "$1/src/settings/settings_codec.cpp"
  printf 'class State {\n  friend struct SettingsCodec;  // settings_codec.cpp\n' > "$1/src/settings/settings.h"
  printf '  std::array<uint8_t, kOptionFileSize - 4> optionRecord_{};\n};\n' >> "$1/src/settings/settings.h"
  echo 'int Sleep(const Settings& s) { return s.sleep; }' > "$1/src/play/p.cpp"
}

make_tree "$tmp/good"
expect "the codec alone passes" 0 "only the codec" "$tmp/good"

make_tree "$tmp/type"
echo 'SettingsRecord r;' >> "$tmp/type/src/play/p.cpp"
expect "the record type in play fails" 1 "src/play/p.cpp:2:SettingsRecord r;" "$tmp/type"

make_tree "$tmp/reserved"
echo 'int x = s.reserved664;' > "$tmp/reserved/tools/t/main.cpp"
expect "a reserved word in a tool fails" 1 "tools/t/main.cpp:1:" "$tmp/reserved"

make_tree "$tmp/kept"
echo 'auto& b = SettingsCodec::Kept(s);' > "$tmp/kept/tests/x/x_test.cpp"
expect "the codec's access in a test fails" 1 "tests/x/x_test.cpp:1:" "$tmp/kept"

make_tree "$tmp/header"
echo 'inline int Raw(const State& s) { return s.optionRecord_[0]; }' >> "$tmp/header/src/settings/settings.h"
expect "a read of the kept record in the model header fails" 1 "settings.h:5:" "$tmp/header"

make_tree "$tmp/beside"
echo 'SettingsRecord r;' > "$tmp/beside/src/settings/option_rows.cpp"
expect "the record beside the codec fails" 1 "src/settings/option_rows.cpp:1:" "$tmp/beside"
exit $status
