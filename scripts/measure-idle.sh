#!/usr/bin/env bash
# The idle main menu: resident memory (VmRSS) 5 s after the start, then the CPU time of the whole
# process (every thread) over the next 20 s, as a share of one core.
# Usage: scripts/measure-idle.sh [SETTLE_S=5] [IDLE_S=20]
source "$(dirname "$0")/measure-common.sh"
SETTLE=${1:-5}
IDLE=${2:-20}
cd "$WORK"
"$GAME" >/dev/null 2>&1 &
PID=$!
sleep "$SETTLE"
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$PID/status")
threads=$(awk '/^Threads/ {print $2}' "/proc/$PID/status")
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$IDLE"
t1=$(ticks); s1=$(date +%s.%N)
kill -TERM "$PID"; wait "$PID" || true
echo "vmrss_mb=$(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}') threads=$threads"
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
  'BEGIN {printf "idle_cpu_percent=%.1f (over %.1f s)\n", 100 * t / hz / (s1 - s0), s1 - s0}'
