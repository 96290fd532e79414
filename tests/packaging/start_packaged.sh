#!/usr/bin/env bash
# Starts an unpacked player with the demo catalogue on the X display xvfb-run gives:
#   start_packaged.sh PLAYER WORK_DIR
# No window manager runs, so the window keeps the position and size it opens with.
set -euo pipefail
player=$1
work=$2
fail() { echo "package: $*" >&2; exit 1; }
"$player" --demo >"$work/player.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Waits up to 60 s for a condition, checking it twice a second.
wait_for() {
  for _ in $(seq 120); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the player ended early: $(tail -5 "$work/player.log")"
    sleep 0.5
  done
  return 1
}
window() { wid=$(xdotool search --onlyvisible --name '^Kivo Player$' 2>/dev/null | head -1) && [ -n "$wid" ]; }
# The shell's rail, drawn by the QML compiled into the library: the demo catalogue is up.
rail() { [ "$(import -window root -crop 1x1+90+410 txt:- 2>/dev/null | grep -o 'srgb([0-9,]*)')" = "srgb(14,19,29)" ]; }

wait_for window || fail "no window"
geometry=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}')
[ "$geometry" = "10,10 1280x720" ] || fail "the window opened at $geometry, not 10,10 1280x720"
xprop -id "$wid" WM_CLASS | grep -q '"KivoPlayer"' || fail "WM_CLASS does not match StartupWMClass: $(xprop -id "$wid" WM_CLASS)"
wait_for rail || fail "the shell never showed"
import -window root "$work/shot.png"
echo "the packaged player opened at $geometry and showed the shell"
