#!/usr/bin/env bash
# Exec -> first menu frame on screen, in milliseconds: RUNS starts (default 7) of the game under
# a fresh Xvfb, each timed by koravi-first-frame (which polls the screen until the first pixel
# that is not black), then the median. Usage: scripts/measure-first-frame.sh [RUNS]
source "$(dirname "$0")/measure-common.sh"
RUNS=${1:-7}
PROBE=$BUILD_DIR/koravi-first-frame
cd "$WORK"
for _ in $(seq "$RUNS"); do
  "$PROBE" "$GAME" 2>/dev/null | sed -n 's/^first_frame_ms=//p'
  sleep 0.3
done | tee /dev/stderr | median | sed 's/^/first_frame_ms median=/'
