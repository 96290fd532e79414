#!/usr/bin/env bash
# Smoke run of the real player on the X display that xvfb-run provides, under a small
# window manager so that "maximised" means the whole screen:
#   smoke_run.sh PLAYER OUTPUT_DIR KIVO_CLI
# Starts with --demo (splash, then the shell), checks the letter-boxed canvas by its
# pixels, walks the rail and the Back path with real key presses, leaves through
# "Leave Kivo Player?", then starts without an account to see the first-run screen.
# Screenshots are left in OUTPUT_DIR.
set -euo pipefail
player=$1
out=$2
cli=$3
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"; kill "$wm" 2>/dev/null || true' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
unset QT_QPA_PLATFORM

read -r screen_w screen_h < <(xdpyinfo 2>/dev/null | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}' ||
  true)
if [ -z "${screen_w:-}" ]; then
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
fi
tag=${screen_w}x${screen_h}

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

fail() { echo "smoke ($tag): $*" >&2; exit 1; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
shot() { import -window root "$out/$1-$tag.png"; echo "$out/$1-$tag.png"; }

start_player() {
  "$player" "$@" >"$out/player-$tag.log" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '^Kivo Player$' 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.3
  done
  [ -n "$wid" ] || fail "no window"
  sleep 3 # maximise, splash, first frames
}

# 1. With the demo profile: the shell, maximised, the canvas scaled and centred.
start_player --demo
# The client area on the screen (xdotool's position is off by the frame under a window manager).
info=$(xwininfo -id "$wid")
X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
[ "$WIDTH" -eq "$screen_w" ] || fail "window is $WIDTH wide, not maximised to $screen_w"
png=$(shot shell)
scale=$(python3 -c "print(min($WIDTH / 1280, $HEIGHT / 720))")
to_screen() { # canvas x y -> screen x y
  python3 -c "s=$scale; print(int($X + ($WIDTH - 1280*s)/2 + $1*s), int($Y + ($HEIGHT - 720*s)/2 + $2*s))"
}
read -r rx ry < <(to_screen 80 400)
[ "$(pixel "$png" "$rx" "$ry")" = "srgb(14,19,29)" ] || fail "no rail at $rx,$ry: $(pixel "$png" "$rx" "$ry")"
read -r bx by < <(to_screen 80 -4)
if [ "$by" -gt "$Y" ]; then
  # Letter-boxed: above the canvas only the window's background shows.
  [ "$(pixel "$png" "$bx" "$by")" = "srgb(11,15,23)" ] || fail "no letter-box band at $bx,$by"
fi

# 2. Down the rail switches the page at once; Back walks to the rail, then to the dialog.
xdotool key --delay 150 Down Down Down # Live TV, Guide, Movies
shot movies >/dev/null
# OK on the rail enters the page (the demo's movie posters); the first Back walks to the
# rail, the second opens the dialog.
xdotool key --delay 150 Return Escape Escape
sleep 0.5
shot exit-dialog >/dev/null
xdotool key --delay 150 Return # Stay
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "Stay closed the player"
xdotool key --delay 150 Escape Right Return # Leave
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Leave did not close the player"
wait "$pid" || fail "the player exited with an error"
# A picture that cannot be fetched (the demo's posters live on the internet) shows its
# placeholder: that is no fault of the screens.
if grep -v -E "NetImage\.qml:[0-9:]+ QML Image: " "$out/player-$tag.log" |
  grep -E "qrc:/|QML|TypeError|ReferenceError"; then
  fail "QML warnings (above)"
fi

# --demo showed the demo for that run only: no profile is left behind (the same tool
# reads the same files), and no kept catalogue of it.
profiles=$("$cli" profile list --json)
python3 - "$profiles" <<'PY' || fail "the demo left a profile behind: $profiles"
import json, sys
assert json.loads(sys.argv[1]) == []
PY
if ls "${XDG_CACHE_HOME:-$HOME/.cache}/Kivo/Kivo Player/kept/"*.catalog >/dev/null 2>&1; then
  fail "the demo left a kept catalogue behind"
fi

# 3. Without an account (fresh files): the first-run screen.
export XDG_CONFIG_HOME=$home/config-empty XDG_DATA_HOME=$home/data-empty
start_player
shot first-run >/dev/null
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "smoke ($tag): ok, screenshots in $out"
