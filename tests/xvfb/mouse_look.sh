#!/usr/bin/env bash
# A real window under Xvfb: xdotool moves the mouse in a level (the view must
# turn all the way round), presses Escape and clicks Resume on the Pause panel
# (that click must neither turn the view nor fire); mouse_look.json checks it.
# Usage: mouse_look.sh GAME_EXECUTABLE
set -euo pipefail
game="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${XVFB_INSIDE:-}" ]; then
  export XVFB_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
unset SDL_VIDEODRIVER
log="$(mktemp)"
prefs="$(mktemp -d)"
trap 'rm -rf "$log" "$prefs"' EXIT
"$game" --scenario "$here/mouse_look.json" --window 1280x720 --fps-cap 60 --prefs "$prefs/p.db" --offline >"$log" 2>&1 &
pid=$!
seen() { grep -q "$1" "$log"; }
win=""
for _ in $(seq 200); do
  if seen "ready for the mouse"; then
    win="$(xdotool search --name '^fps$' | head -1 || true)"
    [ -n "$win" ] && break
  fi
  sleep 0.1
done
if [ -z "$win" ]; then
  cat "$log"; kill "$pid" 2>/dev/null || true
  echo "no game window appeared"; exit 1
fi
sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || true
# Far more sideways motion than the window is wide: a free cursor would stop at its edge.
for _ in $(seq 600); do
  seen "full circle" && break
  kill -0 "$pid" 2>/dev/null || break
  xdotool mousemove_relative -- 8 0
  sleep 0.02
done
sleep 0.3
xdotool key Escape
for _ in $(seq 100); do seen "scenario: paused\|^paused" && break; sleep 0.05; done
sleep 0.3
# Resume sits at (640, 420) of the 1280 x 720 layout, from the bottom.
xdotool mousemove --window "$win" 640 300
sleep 0.2
xdotool click 1
status=0
wait "$pid" || status=$?
cat "$log"
exit "$status"
