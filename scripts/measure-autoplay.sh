#!/usr/bin/env bash
# CPU of the whole game process (every thread) during an AUTO PLAY of one bundled song, as a
# share of one core: utime + stime from /proc/PID/stat over the measured stretch, which counts
# only this process's own CPU time however busy the rest of the machine is.
# The game gets a working folder with that song alone and walks into AUTO PLAY by keys
# (Return: START, Return: the song, Down + Return: AUTO PLAY).
# Usage: scripts/measure-autoplay.sh [SONG=bumblebee] [SECONDS=30] [SHOT.png]
# SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null runs the audio callback (and with it the
# built-in synthesizer) in real time on a machine without a sound card.
source "$(dirname "$0")/measure-common.sh"
SONG=${1:-bumblebee}
SECONDS_MEASURED=${2:-30}
SHOT=${3:-}
rm -rf "$WORK/songs"
mkdir -p "$WORK/songs"
cp -r "$ROOT/content/songs/$SONG" "$WORK/songs/"
cd "$WORK"
"$GAME" >/dev/null 2>&1 &
PID=$!
key() { sleep 0.7; xdotool key "$1"; }
sleep 1.5
key Return
key Return
key Down
key Return
sleep 3  # the lead-in
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$SECONDS_MEASURED"
t1=$(ticks); s1=$(date +%s.%N)
[ -n "$SHOT" ] && import -window root "$SHOT"
kill -TERM "$PID"; wait "$PID" || true
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" -v song="$SONG" \
  'BEGIN {printf "autoplay_cpu_percent=%.1f (%s, over %.1f s)\n", 100 * t / hz / (s1 - s0), song, s1 - s0}'
