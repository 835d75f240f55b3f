# Shared by the measure-*.sh scripts: an Xvfb of its own and a scratch copy of the game folder.
# Sourced, not run. Needs a built tree (BUILD_DIR, default build/) with build/game laid out.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
GAME=$BUILD_DIR/koravi
[ -x "$GAME" ] || { echo "no $GAME: build first (make build)" >&2; exit 2; }
WORK=$(mktemp -d)
cp -r "$BUILD_DIR/game/." "$WORK/"
# The first free display from :90 on; the screen is the game's own size, like a bare X server.
for n in $(seq 90 119); do
  [ -e "/tmp/.X$n-lock" ] || { XDISPLAY=:$n; break; }
done
Xvfb "$XDISPLAY" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
cleanup() { kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${XDISPLAY#:}" ] && break; sleep 0.1; done
export DISPLAY=$XDISPLAY
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
