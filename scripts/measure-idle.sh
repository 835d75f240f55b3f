#!/usr/bin/env bash
# An idle menu screen: resident memory (VmRSS) SETTLE_S seconds after the start, then the CPU
# time of the whole process (every thread) over the next IDLE_S seconds, as a share of one core.
# SCREEN picks the screen, reached from the main menu by keys sent through the X server
# (xdotool) right after the start:
#   main           the main menu (no keys)
#   music-select   Return: START (the bundled songs are listed)
#   song-menu      Return twice: the first song's menu
#   options        O: the options' first page
#   key-set        K: KEY SET
# The load average is printed beside the figure: a busy machine makes the same work cost more.
# Usage: scripts/measure-idle.sh [SETTLE_S=5] [IDLE_S=20] [SCREEN=main]
# The music select's preview plays for 15 s after the cursor's rest; a SETTLE_S of 17 or more
# measures the select after it, a smaller one with it.
source "$(dirname "$0")/measure-common.sh"
SETTLE=${1:-5}
IDLE=${2:-20}
SCREEN=${3:-main}
declare -A KEYS=([main]="" [music-select]="Return" [song-menu]="Return Return" [options]="o"
  [key-set]="k")
[ -n "${KEYS[$SCREEN]+set}" ] || { echo "unknown screen $SCREEN (${!KEYS[*]})" >&2; exit 2; }
cd "$WORK"
"$GAME" >/dev/null 2>&1 &
PID=$!
if [ -n "${KEYS[$SCREEN]}" ]; then
  sleep 1.5  # the first menu frame is up well within this
  for k in ${KEYS[$SCREEN]}; do xdotool key "$k"; sleep 0.5; done
fi
sleep "$SETTLE"
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$PID/status")
threads=$(awk '/^Threads/ {print $2}' "/proc/$PID/status")
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
hz=$(getconf CLK_TCK)
load0=$(cut -d' ' -f1 /proc/loadavg)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$IDLE"
t1=$(ticks); s1=$(date +%s.%N)
load1=$(cut -d' ' -f1 /proc/loadavg)
kill -TERM "$PID"; wait "$PID" || true
echo "screen=$SCREEN vmrss_mb=$(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}') threads=$threads"
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" -v l0="$load0" -v l1="$load1" \
  'BEGIN {printf "idle_cpu_percent=%.1f (over %.1f s, load %s .. %s)\n",
          100 * t / hz / (s1 - s0), s1 - s0, l0, l1}'
