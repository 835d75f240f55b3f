#!/usr/bin/env bash
# End-to-end run of the real game binary in a virtual X server.
#   run_e2e.sh KORAVI GAME_DIR HELPER OUT_DIR MODE
# Copies the working folder to a fresh temporary folder, starts Xvfb on a free display and
# the game in that folder, waits for the window "KORAVI STAGE", checks that it is mapped and
# that a screenshot shows the main menu (saved as OUT_DIR/e2e_<MODE>.png), then ends the game
# one way and checks the option.dat it leaves: byte for byte the fresh-installation file.
#   MODE exit     F4 (to a window; screenshot e2e_exit_f4.png), Down until EXIT, then Return
#   MODE cancel   Escape on the main menu
#   MODE close    the window's close request (WM_DELETE_WINDOW)
#   MODE sigterm  SIGTERM to the process
#   MODE sigint   SIGINT to the process (Ctrl+C in the terminal that started it)
#   MODE window   starts from an option.dat set to Displaymode Window; O opens the options
#                 screen (e2e_window_option.png) and Escape comes back to the menu; Escape
#                 leaves; that option.dat must come back unchanged
#   MODE second   a second start in the same working folder, from a copy of the program file,
#                 while the first runs: it must end at once with 0 and change nothing in the
#                 folder; then the first ends by SIGTERM
#   MODE walk     in a window, the way to a song and back: START (e2e_walk_select.png), the
#                 song SONG (default mary_lamb, a short one; e2e_walk_song_menu.png), AUTO PLAY
#                 (e2e_walk_play.png a few seconds in), the result screen once the song is
#                 over (e2e_walk_result.png), Escape to the music select
#                 (e2e_walk_select_again.png), Escape to the main menu
#                 (e2e_walk_menu_again.png), O to the options screen (e2e_walk_options.png),
#                 Escape back (e2e_walk_menu_last.png), Down to EXIT and Return. Each step
#                 waits until the window shows that screen. Then clear.dat and ranking.dat
#                 must be there and hold no play: AUTO PLAY is never stored.
#   MODE midiwalk a MIDI file dropped into songs/ (written by the helper): START
#                 (e2e_midiwalk_select.png, the coverage line), the MIDI song
#                 (e2e_midiwalk_song_menu.png, its PART and HANDS), HANDS to the right hand
#                 (e2e_midiwalk_hands.png), AUTO PLAY (e2e_midiwalk_play.png, the key names),
#                 the result, back and out; the records hold the song and its right hand,
#                 unplayed, and koravi.ini remembers the hand.
#   MODE playterm, playint   START, the first song, AUTO PLAY (screenshot e2e_<MODE>_play.png
#                 a few seconds in), then SIGTERM or SIGINT during the play
#   MODE xgone    the same play, then the X server goes away under the game
#   MODE noaudio  no audio device (an audio driver that does not exist): the same play, left
#                 by Escape, the result screen and the menus; ErrorLog.txt says so in one line
#   MODE home     an installed game: GAME_DIR is its installed data (share/koravi-stage, only
#                 read), the game is started in an empty home folder (XDG_DATA_HOME unset) and
#                 must make its working folder ~/.local/share/koravi-stage with songs/ there;
#                 F4 makes it a window, then the walk as above on the bundled songs, with the
#                 play ended by Escape a few seconds in and without the options screen; at the
#                 end option.dat (the fresh-installation file: F4 lasts for one run only),
#                 clear.dat and ranking.dat are in that folder and the installed data is
#                 unchanged
# Every mode but second also checks that clear.dat and ranking.dat are saved and whole; after a
# play cut short (playterm, playint, xgone, noaudio) they hold what a normal exit leaves: the
# opened song's record and no play.
# Each run has its own instance-lock folder (XDG_RUNTIME_DIR), so runs in parallel and a
# game the developer has open do not meet, and its own empty home folder, so that a start
# outside a game folder makes its player's folder there and not in the developer's home.
# Every wait is bounded; whatever this script started is stopped on the way out.
set -uo pipefail

koravi=$(realpath "$1") game=$(realpath "$2") helper=$(realpath "$3") out=$(realpath -m "$4") mode=$5
song=${SONG:-mary_lamb}
work=$(mktemp -d /tmp/koravi-e2e.XXXXXX)
xvfb_pid="" game_pid=""

fail() { echo "e2e[$mode]: FAIL: $*" >&2; [ -f "$work/game.log" ] && sed 's/^/  game: /' "$work/game.log" >&2; exit 1; }
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

[ -x "$koravi" ] || fail "no game binary at $koravi"
[ -d "$game" ] || fail "no working folder at $game"
mkdir -p "$out" "$work/run" "$work/home"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
unset XDG_DATA_HOME
# $start: where the game is started; $folder: its working folder; $pictures: the folder whose
# image/ and skin/ the screens are recognised by (and whose songs/ the walk counts).
if [ "$mode" = home ]; then
  start="$work/home" folder="$work/home/.local/share/koravi-stage" pictures="$game"
  find "$game" -printf '%P %s %T@ %m\n' | LC_ALL=C sort >"$work/installed.before"
else
  start="$work/game" folder="$work/game" pictures="$work/game"
  mkdir -p "$work/game"
  # The game's data only: not what playing the game in that folder left there (settings,
  # records, ErrorLog.txt, koravi.ini), so the run is the same however much it was played.
  for sub in image skin songs; do cp -r "$game/$sub" "$work/game/"; done
fi
"$helper" defaults "$work/expected.dat" || fail "could not write the expected file"
if [ "$mode" = midiwalk ]; then
  # A MIDI file dropped into songs/: it sorts before every bundled song's folder.
  "$helper" midi "$work/game/songs/aaa_e2e_hands.mid" || fail "could not write the MIDI file"
fi
if [ "$mode" = window ] || [ "$mode" = walk ] || [ "$mode" = midiwalk ]; then
  # Displaymode is the record's word at offset 512, after the 4-byte version.
  printf '\0\0\0\0' | dd of="$work/expected.dat" bs=1 seek=516 conv=notrunc 2>/dev/null
  cp "$work/expected.dat" "$work/game/option.dat"
fi

# A free display: Xvfb picks one and writes its number once it accepts clients.
# `timeout` bounds it even if this script is killed without running its clean-up.
timeout 120 Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

audio=dummy
[ "$mode" = noaudio ] && audio=koravi-no-such-driver
(cd "$start" && exec env SDL_AUDIODRIVER=$audio "$koravi") >"$work/game.log" 2>&1 &
game_pid=$!

wid=$(timeout 20 xdotool search --sync --name '^KORAVI STAGE$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window named KORAVI STAGE appeared"
# The window gets its name before its first frame maps it; on a loaded machine that frame can
# take a while, so wait for the map rather than expecting it at once.
mapped=0
for _ in $(seq 200); do
  xwininfo -id "$wid" 2>/dev/null | grep -q "Map State: IsViewable" && { mapped=1; break; }
  sleep 0.1
done
[ "$mapped" = 1 ] || fail "the window is not mapped"

# Takes screenshots until one shows the menu cursor (an opaque box of red 192; with "none":
# until one shows none), checks it is not blank, and sets $colours and $red.
red_pixels() {
  convert "$1" -fuzz 8% -fill black +opaque 'rgb(192,0,0)' -fill white -opaque 'rgb(192,0,0)' \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
shoot_menu() {
  local shot=$1 want=${2:-menu} ok=0
  red=0
  for _ in $(seq 40); do
    sleep 0.25
    import -window root "$shot" 2>/dev/null || continue
    red=$(red_pixels "$shot")
    if [ "$want" = menu ]; then [ "${red:-0}" -ge 200 ] && ok=1; else [ "${red:-0}" -eq 0 ] && ok=1; fi
    [ "$ok" = 1 ] && break
  done
  [ -f "$shot" ] || fail "no screenshot could be taken"
  colours=$(convert "$shot" -format '%k' info:)
  [ "$colours" -ge 3 ] || fail "the screenshot $shot is blank ($colours colours)"
  if [ "$want" = menu ]; then
    [ "$ok" = 1 ] || fail "no menu cursor in $shot ($red red pixels)"
  else
    [ "$ok" = 1 ] || fail "the menu cursor is still in $shot ($red red pixels)"
  fi
  if [ -f "$pictures/image/title.bmp" ]; then
    [ "$colours" -ge 64 ] || fail "the picture is missing in $shot ($colours colours)"
  fi
}
# The window's width: the whole 1024-pixel screen in full screen, 640 in a window.
window_width() { xwininfo -id "$wid" | sed -n 's/^ *Width: *//p'; }
expect_width() {
  local want=$1 what=$2 got=""
  for _ in $(seq 20); do got=$(window_width); [ "$got" = "$want" ] && return 0; sleep 0.1; done
  fail "$what: the window is $got pixels wide, not $want"
}
# The game's 640 x 480 frame as the window shows it, into $1: in full screen the frame sits
# unscaled in the middle of the 1024 x 768 screen, so the middle is cut out.
grab_frame() {
  import -window "$wid" "$1" 2>/dev/null || return 1
  [ "$(identify -format '%w' "$1" 2>/dev/null)" = 640 ] && return 0
  convert "$1" -gravity center -crop 640x480+0+0 +repage "$1" 2>/dev/null
}
# Which screen a 640 x 480 window shot shows: each screen lays its own picture of the
# working folder under everything it draws (the main menu image\title.bmp, the music select
# image\selback.bmp, the song menu image\dataload.bmp, the result screen image\resultbg.bmp,
# a play its skin's backdrop, the options screen image\kabe.bmp), so the shot is the screen
# whose picture it is nearest to.
screen_of() {
  local best=none least=-1 name file n
  for name in menu:image/title.bmp select:image/selback.bmp song_menu:image/dataload.bmp \
              result:image/resultbg.bmp play:skin/def2oct_back.bmp play:skin/defwide_back.bmp \
              options:image/kabe.bmp; do
    file="$pictures/${name#*:}"
    [ -f "$file" ] || continue
    n=$(compare -metric AE -fuzz 6% "$1" "$file" null: 2>&1 >/dev/null | sed 's/[^0-9.e+].*//')
    n=$(printf '%.0f' "$n" 2>/dev/null) || continue
    if [ "$least" -lt 0 ] || [ "$n" -lt "$least" ]; then least=$n best=${name%%:*}; fi
  done
  echo "$best"
}
# Shoots the window until it shows the screen $2 (as screen_of names it), for at most $3
# seconds; lets it settle $4 seconds, saves it as $1 and checks that it still shows $2.
shoot_screen() {
  local shot=$1 want=$2 seconds=$3 settle=$4 probe="$work/probe.png" seen=none
  for _ in $(seq $((seconds * 4))); do
    sleep 0.25
    grab_frame "$probe" || continue
    seen=$(screen_of "$probe")
    [ "$seen" = "$want" ] && break
  done
  [ "$seen" = "$want" ] || fail "$(basename "$shot"): no $want screen within $seconds s (it shows $seen)"
  sleep "$settle"
  grab_frame "$shot" || fail "no screenshot $shot"
  seen=$(screen_of "$shot")
  [ "$seen" = "$want" ] || fail "$(basename "$shot"): the $want screen went on to $seen"
  colours=$(convert "$shot" -format '%k' info:)
  [ "$colours" -ge 64 ] || fail "the screenshot $shot is nearly blank ($colours colours)"
  echo "e2e[$mode]: $(basename "$shot"): the $want screen, $colours colours"
}

shot="$out/e2e_$mode.png"
shoot_menu "$shot"
if [ "$mode" = window ] || [ "$mode" = walk ] || [ "$mode" = midiwalk ]; then expect_width 640 "Displaymode Window"; else expect_width 1024 "Displaymode FullScreen"; fi
echo "e2e[$mode]: window $wid mapped; screenshot $shot: $colours colours, $red cursor pixels"

# Presses the key $1 until the window shows the screen $2: a screen that is still busy (the
# result screen counting up) lets a key go by, so a key that changed nothing within 3 s is
# pressed again, up to $3 times.
press_until() {
  local key=$1 want=$2 tries=$3 probe="$work/probe.png" seen=none
  for _ in $(seq "$tries"); do
    xdotool key "$key"
    for _ in $(seq 12); do
      sleep 0.25
      grab_frame "$probe" || continue
      seen=$(screen_of "$probe")
      [ "$seen" = "$want" ] && return 0
    done
  done
  fail "$key $tries times: no $want screen (it shows $seen)"
}

# START, the first song, AUTO PLAY; a screenshot a few seconds into the play. Each key waits
# until the window shows the screen it leads to.
start_play() {
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key Return
  shoot_screen "$work/select.png" select 15 0
  xdotool key Return
  shoot_screen "$work/song_menu.png" song_menu 15 0
  # NORMAL is the first item, AUTO PLAY the second; two keys on one screen a frame apart.
  xdotool key Down
  sleep 0.3
  xdotool key Return
  shoot_screen "$out/e2e_${mode}_play.png" play 15 3
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended during the play"
  echo "e2e[$mode]: playing"
}

case "$mode" in
  playterm) start_play; kill -TERM "$game_pid" ;;
  playint) start_play; kill -INT "$game_pid" ;;
  xgone)
    start_play
    # The server itself, not the `timeout` that started it.
    server=$(pgrep -P "$xvfb_pid" -x Xvfb)
    [ -n "$server" ] || fail "no Xvfb process under $xvfb_pid"
    kill -KILL "$server"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid="" ;;
  noaudio)
    start_play
    # Out of the play, the result screen (once it has counted up) and the music select.
    xdotool key Escape
    shoot_screen "$work/result.png" result 15 0
    press_until Escape select 10
    xdotool key Escape
    shoot_menu "$out/e2e_noaudio_back.png"
    xdotool key Escape ;;
  exit)
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key F4
    sleep 0.5
    shoot_menu "$out/e2e_exit_f4.png"
    expect_width 640 "after F4"
    echo "e2e[$mode]: after F4: $colours colours, $red cursor pixels"
    for _ in $(seq 10); do xdotool key Down; sleep 0.1; done
    xdotool key Return ;;
  cancel)
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key Escape ;;
  window)
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key o
    shoot_menu "$out/e2e_window_option.png" none
    xdotool key Escape
    shoot_menu "$out/e2e_window_back.png"
    echo "e2e[$mode]: O opened the options screen and Escape came back to the menu"
    xdotool key Escape ;;
  walk | home)
    if [ "$mode" = home ]; then
      [ -d "$folder/songs" ] || fail "no folder $folder/songs was made"
      [ -z "$(ls -A "$folder/songs")" ] || fail "the player's songs/ is not empty"
      echo "e2e[$mode]: the game made $folder and its songs/"
      xdotool windowfocus --sync "$wid" 2>/dev/null
      xdotool key F4
      expect_width 640 "after F4"
    fi
    # The songs are listed in the order of their folders' names (the player's own first:
    # here none).
    index=$(ls "$pictures/songs" | LC_ALL=C sort | grep -nx "$song" | cut -d: -f1)
    [ -n "$index" ] || fail "no song folder $song"
    [ -n "$(ls "$pictures/songs/$song"/*.pms 2>/dev/null)" ] || fail "no script in songs/$song"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key Return
    shoot_screen "$out/e2e_${mode}_select.png" select 10 1
    for _ in $(seq $((index - 1))); do xdotool key Down; sleep 0.1; done
    sleep 0.5
    xdotool key Return
    shoot_screen "$out/e2e_${mode}_song_menu.png" song_menu 15 1
    # NORMAL is the first item, AUTO PLAY the second.
    xdotool key Down
    sleep 0.3
    xdotool key Return
    shoot_screen "$out/e2e_${mode}_play.png" play 15 4
    # The result screen follows once the song is over (its count-up takes 100 frames); the
    # installed game's play is ended early by Escape, which leads there as well.
    [ "$mode" = home ] && xdotool key Escape
    shoot_screen "$out/e2e_${mode}_result.png" result 90 3
    xdotool key Escape
    shoot_screen "$out/e2e_${mode}_select_again.png" select 10 1
    xdotool key Escape
    shoot_screen "$out/e2e_${mode}_menu_again.png" menu 10 0.5
    if [ "$mode" = walk ]; then
      xdotool key o
      shoot_screen "$out/e2e_${mode}_options.png" options 10 1
      xdotool key Escape
      shoot_screen "$out/e2e_${mode}_menu_last.png" menu 10 0.5
    fi
    for _ in $(seq 10); do xdotool key Down; sleep 0.1; done
    xdotool key Return ;;
  midiwalk)
    # The MIDI file is the first song. Its menu: NORMAL, AUTO PLAY, VIEW MODE, PART, HANDS,
    # SAVE AS SCRIPT, MUSIC SELECT; Return on HANDS makes it the right hand.
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key Return
    shoot_screen "$out/e2e_midiwalk_select.png" select 10 1
    xdotool key Return
    shoot_screen "$out/e2e_midiwalk_song_menu.png" song_menu 15 1
    for _ in 1 2 3 4; do xdotool key Down; sleep 0.1; done
    xdotool key Return
    sleep 0.5
    shoot_screen "$out/e2e_midiwalk_hands.png" song_menu 5 0.5
    for _ in 1 2 3; do xdotool key Up; sleep 0.1; done
    xdotool key Return
    shoot_screen "$out/e2e_midiwalk_play.png" play 15 2
    shoot_screen "$out/e2e_midiwalk_result.png" result 60 3
    xdotool key Escape
    shoot_screen "$out/e2e_midiwalk_select_again.png" select 10 1
    xdotool key Escape
    shoot_screen "$out/e2e_midiwalk_menu_again.png" menu 10 0.5
    for _ in $(seq 10); do xdotool key Down; sleep 0.1; done
    xdotool key Return ;;
  close) "$helper" close "$wid" || fail "could not send the close request" ;;
  sigterm) kill -TERM "$game_pid" ;;
  sigint) kill -INT "$game_pid" ;;
  second)
    # The lock belongs to the working folder: another program file is no way round it.
    cp "$koravi" "$work/koravi-copy"
    before=$(cd "$work/game" && ls -lA --time-style=full-iso)
    (cd "$work/game" && exec env SDL_AUDIODRIVER=dummy timeout 15 "$work/koravi-copy") >"$work/second.log" 2>&1
    second_status=$?
    [ "$second_status" -eq 0 ] || fail "the second start ended with $second_status"
    after=$(cd "$work/game" && ls -lA --time-style=full-iso)
    [ "$before" = "$after" ] || fail "the second start changed the working folder: $(diff <(echo "$before") <(echo "$after") | tr "\n" " ")"
    kill -0 "$game_pid" 2>/dev/null || fail "the first start ended too"
    echo "e2e[$mode]: the second start (a copy of the program) ended with 0 and wrote nothing"
    kill -TERM "$game_pid" ;;
  *) fail "unknown mode" ;;
esac

status=""
for _ in $(seq 150); do
  if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
  sleep 0.1
done
[ -n "$status" ] || fail "the game did not end within 15 s"
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"

opt="$folder/option.dat"
[ -f "$opt" ] || fail "no option.dat in the working folder"
size=$(stat -c %s "$opt")
[ "$size" -eq 672 ] || fail "option.dat has $size bytes"
version=$(od -An -t d4 -N4 "$opt" | tr -d ' ')
[ "$version" = "2014" ] || fail "option.dat has version $version"
cmp -s "$opt" "$work/expected.dat" || fail "option.dat does not hold the expected settings"
echo "e2e[$mode]: ended with 0; option.dat 672 bytes, version 2014, the expected settings"

if [ "$mode" = walk ] || [ "$mode" = home ]; then
  for f in clear.dat ranking.dat; do [ -f "$folder/$f" ] || fail "no $f in the working folder"; done
  records=$("$helper" records "$folder/clear.dat" "$folder/ranking.dat") ||
    fail "the record files cannot be read: $records"
  echo "e2e[$mode]: $records"
  # Opening the song made its record (dated today), and the play left nothing in it.
  [ "$records" = "records=1 plays=0 clears=0 best=0 history=0" ] ||
    fail "the records are not those of one opened song and no stored play: $records"
fi
if [ "$mode" = midiwalk ]; then
  records=$("$helper" records "$work/game/clear.dat" "$work/game/ranking.dat") ||
    fail "the record files cannot be read: $records"
  echo "e2e[$mode]: $records"
  # The whole song's record (made on opening) and the right hand's (made by picking it);
  # AUTO PLAY stored no play.
  [ "$records" = "records=2 plays=0 clears=0 best=0 history=0" ] ||
    fail "the records are not those of the song and its right hand, unplayed: $records"
  grep -q "^midi_hand\.aaa_e2e_hands\.mid-[0-9a-f]* = right$" "$work/game/koravi.ini" ||
    fail "koravi.ini does not remember the right hand: $(cat "$work/game/koravi.ini")"
  echo "e2e[$mode]: koravi.ini remembers the right hand"
fi
if [ "$mode" = home ]; then
  find "$game" -printf '%P %s %T@ %m\n' | LC_ALL=C sort >"$work/installed.after"
  cmp -s "$work/installed.before" "$work/installed.after" ||
    fail "the installed data changed: $(diff "$work/installed.before" "$work/installed.after" | head -5)"
  [ -f "$folder/ErrorLog.txt" ] && sed 's/^/e2e[home]: ErrorLog.txt: /' "$folder/ErrorLog.txt"
  echo "e2e[$mode]: the installed data is unchanged; the saves are in $folder"
fi
if [ "$mode" != second ] && [ "$mode" != walk ] && [ "$mode" != midiwalk ] && [ "$mode" != home ]; then
  records=$("$helper" records "$folder/clear.dat" "$folder/ranking.dat") ||
    fail "the record files were not saved whole: $records"
  echo "e2e[$mode]: clear.dat and ranking.dat saved and whole: $records"
  case "$mode" in
    playterm | playint | xgone | noaudio)
      [ "$records" = "records=1 plays=0 clears=0 best=0 history=0" ] ||
        fail "the records are not those of one opened song and no stored play: $records" ;;
  esac
fi
if [ "$mode" = xgone ]; then
  grep -q "the X server went away" "$folder/ErrorLog.txt" 2>/dev/null ||
    fail "ErrorLog.txt does not say that the X server went away"
fi
if [ "$mode" = noaudio ]; then
  n=$(grep -c "audio" "$folder/ErrorLog.txt" 2>/dev/null)
  [ "${n:-0}" -eq 1 ] || fail "ErrorLog.txt has ${n:-0} lines about the audio device, not 1"
  echo "e2e[$mode]: one ErrorLog line: $(grep audio "$folder/ErrorLog.txt")"
fi
