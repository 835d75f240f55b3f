#!/usr/bin/env bash
# Makes the pictures under docs/screenshots/ from a build of this tree:
#   scripts/screenshots.sh [BUILD_DIR]        (default: build/, configured already)
#
#   play_def2oct_opening.png, play_def2oct_middle.png,
#   play_defwide_opening.png, play_defwide_middle.png
#               AUTO PLAY on both default skins, the opening and the middle with held long
#               chips and flashes: the skin-shot test, which also checks what each one shows
#   play_def2oct_keynames.png, play_defwide_keynames.png
#               the PC key names on the keyboard of each default skin (the skin-shot test)
#   result.png  the result screen after AUTO PLAY of Ode to Joy (koravi-play, headless)
#   result_hit_errors.png
#               the result screen after a NORMAL play of a scale pressed mostly about 25 ms
#               late: the hit-error histogram and the offered input offset (koravi-play)
#   calibration.png
#               the calibration's verdict after taps about 48 ms late (screens_look_test)
#   main_menu.png, music_select.png, song_menu.png, play.png, options.png
#               the real game in a window under Xvfb, driven with xdotool: the end-to-end
#               walk (tests/e2e/run_e2e.sh), whose frames land in
#               BUILD_DIR/e2e/ and are copied from there
#   key_set.png, midi_output_device.png, midi_input_device.png, km_controller.png,
#   midi_input_check.png, ranking.png, change_path.png
#               the device, ranking and folder screens with their help words, in the real
#               fonts on the default artwork: the screens' look test, which also checks them
#   midi_music_select.png, midi_song_menu.png, midi_play.png
#               a MIDI file dropped into songs/: the music select with its coverage line,
#               the song menu with PART and HANDS after picking the right hand, and its play
#               with the key names (the end-to-end MIDI walk)
#
# Look at every picture before committing them: they are the game's first impression.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
docs="$root/docs/screenshots"
[ -f "$build/CMakeCache.txt" ] || { echo "screenshots: no configured build in $build" >&2; exit 2; }
mkdir -p "$docs"

cmake --build "$build" -j4 --target koravi koravi-play koravi_game e2e_helper artgen_skin_shots_test \
  screens_look_test

KORAVI_SCREENSHOT_DIR="$docs" "$build/tests/artgen_skin_shots_test" --gtest_brief=1

"$build/koravi-play" --mode auto --frame 16 --game "$build/game" --shot "result:$docs/result.png" \
  "$build/game/songs/ode_to_joy/ode_to_joy.pms" >/dev/null

# A scale up and down at 120 BPM from 2000 ms, each note pressed (keys Z X C V B N M) a few
# ms to 130 ms off, mostly late.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
seq="0 1 2 3 4 5 6 5 4 3 2 1 0 1 2 3 4 5 6 5 4 3 2 1 0 1 2 3 4 5 6 5 4 3 2 1"
errs=(22 35 10 28 -5 40 18 25 60 14 30 -20 26 8 45 20 33 -40 24 12 110 27 16 38 21 -8 29 19 130
  23 31 15 -95 26 17 36)
notes=(c d e f g a b)
body="" k=0
for i in $seq; do
  body+="${notes[$i]}4 "
  t=$((2000 + 500 * k + errs[k]))
  printf '%d key %d down\n%d key %d up\n' "$t" $((44 + i)) $((t + 120)) $((44 + i))
  k=$((k + 1))
done >"$tmp/input.txt"
printf '#title Timing Check\n#bpm 120\n#blank 1000\n#start\n"all"[@1 v100]\no3 r1 %s\n#\n' \
  "$body" >"$tmp/timing.pms"
"$build/koravi-play" --game "$build/game" --input "$tmp/input.txt" --frame 4 \
  --shot "result:$docs/result_hit_errors.png" "$tmp/timing.pms" >/dev/null

"$build/tests/screens_look_test" --gtest_filter='*CalibrationVerdict*' --gtest_brief=1
cp "$build/tests/screens-png/calibration.png" "$docs/calibration.png"

e2e="$build/e2e"
"$root/tests/e2e/run_e2e.sh" "$build/koravi" "$build/game" "$build/tests/e2e_helper" "$e2e" walk
copy() { cp "$e2e/$1" "$docs/$2"; }
copy e2e_walk_menu_again.png main_menu.png
copy e2e_walk_select_again.png music_select.png
copy e2e_walk_song_menu.png song_menu.png
copy e2e_walk_play.png play.png
copy e2e_walk_options.png options.png
"$root/tests/e2e/run_e2e.sh" "$build/koravi" "$build/game" "$build/tests/e2e_helper" "$e2e" midiwalk
copy e2e_midiwalk_select.png midi_music_select.png
copy e2e_midiwalk_hands.png midi_song_menu.png
copy e2e_midiwalk_play.png midi_play.png
"$build/tests/screens_look_test" --gtest_brief=1
for shot in key_set midi_output_device midi_input_device km_controller midi_input_check ranking \
  change_path; do
  cp "$build/tests/screens-png/$shot.png" "$docs/$shot.png"
done
echo "screenshots: written to $docs"
ls -l "$docs"
