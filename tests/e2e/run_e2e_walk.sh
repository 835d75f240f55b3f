#!/usr/bin/env bash
# The walk through the game on the real binary in a virtual X server, typed with xdotool:
#   run_e2e_walk.sh KORAVI GAME_DIR OUT_DIR
# main menu -> START -> a song -> AUTO PLAY -> result -> music select -> main menu -> OPTION
# -> back -> EXIT, on a fresh copy of the working folder with one short song of its own added
# (its folder "Walk" sorts before the bundled songs, so it is the first in the list). Takes
# walk_music_select.png, walk_song_menu.png, walk_play.png, walk_result.png and
# walk_options.png in OUT_DIR, checks that each screen is on show, and at the end that
# clear.dat holds the record made by opening the song (no play counted: AUTO PLAY stores
# nothing) and that ranking.dat holds no play.
# Every wait is bounded; whatever this script started is stopped on the way out.
set -uo pipefail

koravi=$(realpath "$1") game=$(realpath "$2") out=$(realpath -m "$3")
work=$(mktemp -d /tmp/koravi-walk.XXXXXX)
xvfb_pid="" game_pid=""

fail() { echo "e2e[walk]: FAIL: $*" >&2; [ -f "$work/game.log" ] && sed 's/^/  game: /' "$work/game.log" >&2; exit 1; }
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
mkdir -p "$out" "$work/game" "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
cp -r "$game/." "$work/game/"
rm -f "$work/game/option.dat" "$work/game/clear.dat" "$work/game/ranking.dat"
mkdir -p "$work/game/Walk"
# Two bars at 120 BPM on octaves 3 and 4 (the two-octave skin), about six seconds with the
# lead-in.
cat >"$work/game/Walk/walk.pms" <<'EOF'
#title A Short Walk
#artist KORAVI STAGE
#genre Demo
#comment Eight notes and a chord, to walk through the game once.
#playlevel 1
#bpm 120
#start
m0
"all"[@1 v100]
@1 $program(1)
!n o3 l8
m1 c e g >c< b g e d
m2 c2 (c e g)2
#
EOF

timeout 180 Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

(cd "$work/game" && exec env SDL_AUDIODRIVER=dummy timeout 150 "$koravi") >"$work/game.log" 2>&1 &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --name '^KORAVI STAGE$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window named KORAVI STAGE appeared"

key() { xdotool windowfocus --sync "$wid" 2>/dev/null; xdotool key "$1"; sleep "${2:-0.3}"; }
# Pixels of the menus' cursor box (red 192) in a screenshot.
red_pixels() {
  convert "$1" -fuzz 8% -fill black +opaque 'rgb(192,0,0)' -fill white -opaque 'rgb(192,0,0)' \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
# shoot NAME WHAT: a screenshot of the window that is not blank.
shoot() {
  local shot="$out/walk_$1.png"
  import -window "$wid" "$shot" 2>/dev/null || fail "no screenshot of the $2"
  local colours
  colours=$(convert "$shot" -format '%k' info:)
  [ "$colours" -ge 64 ] || fail "the $2 looks blank in $shot ($colours colours)"
  echo "e2e[walk]: $2: $shot, $colours colours, $(red_pixels "$shot") cursor pixels"
}
# Waits until the window shows the menus' cursor box (up to 10 s).
wait_cursor() {
  for _ in $(seq 40); do
    import -window "$wid" "$work/probe.png" 2>/dev/null && [ "$(red_pixels "$work/probe.png")" -ge 100 ] && return 0
    sleep 0.25
  done
  fail "no menu cursor on the $1"
}

wait_cursor "main menu"
key Return 0.3              # START (the comment holds its start for a second)
wait_cursor "music select"
shoot music_select "music select"
key Return 1.2              # the first song: A Short Walk
wait_cursor "song menu"
shoot song_menu "song menu"
key Down
key Return 3.5              # AUTO PLAY; 3.5 s in, the chips of bar 1 are on their way
shoot play "play screen"
[ "$(red_pixels "$out/walk_play.png")" -lt 100 ] || fail "the play screen shows a menu cursor"
sleep 10                    # the song ends; the result screen counts up (100 frames)
shoot result "result screen"
# Escape leads back to the music select once the count-up is over (before, it is not read):
# try once a second until the music select's cursor shows.
back=0
for _ in $(seq 20); do
  key Escape 1
  import -window "$wid" "$work/probe.png" 2>/dev/null || continue
  [ "$(red_pixels "$work/probe.png")" -ge 100 ] && back=1 && break
done
[ "$back" = 1 ] || fail "Escape on the result screen did not lead back to the music select"
key Escape 1                # back to the main menu
wait_cursor "main menu after the walk"
key o 1
shoot options "options screen"
key Escape 1
wait_cursor "main menu after the options"
for _ in $(seq 7); do key Down 0.15; done
key Return 0.5              # EXIT

status=""
for _ in $(seq 150); do
  if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
  sleep 0.1
done
[ -n "$status" ] || fail "the game did not end within 15 s of EXIT"
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"

# clear.dat: the 160-byte header and one 64-byte record (the song was opened), whose play
# and clear counts are 0.
clear="$work/game/clear.dat"
[ -f "$clear" ] || fail "no clear.dat"
[ "$(stat -c %s "$clear")" -eq 224 ] || fail "clear.dat has $(stat -c %s "$clear") bytes, not one record"
read -r plays clears <<<"$(od -An -t d4 -j 168 -N 8 "$clear")"
[ "$plays" = 0 ] && [ "$clears" = 0 ] || fail "clear.dat counts $plays plays and $clears clears"
# ranking.dat: the 32-byte header with no title and no entry.
ranking="$work/game/ranking.dat"
[ -f "$ranking" ] || fail "no ranking.dat"
[ "$(stat -c %s "$ranking")" -eq 32 ] || fail "ranking.dat has $(stat -c %s "$ranking") bytes"
read -r titles entries <<<"$(od -An -t d4 -j 4 -N 8 "$ranking")"
[ "$titles" = 0 ] && [ "$entries" = 0 ] || fail "ranking.dat holds $titles titles, $entries plays"
echo "e2e[walk]: ended with 0; clear.dat holds the opened song with no play, ranking.dat no play"
