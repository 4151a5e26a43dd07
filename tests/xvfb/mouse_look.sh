#!/usr/bin/env bash
# A real window under Xvfb: xdotool moves the mouse in a level (the view must
# turn all the way round), presses Escape and clicks Resume on the Pause panel
# (that click must neither turn the view nor fire); mouse_look.json checks it.
# Usage: mouse_look.sh GAME_EXECUTABLE
set -euo pipefail
game="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/window_test.sh"
in_xvfb "$@"
prefs="$(mktemp -d)"
start_game "ready for the mouse" --scenario "$here/mouse_look.json" --window 1280x720 --fps-cap 60 \
  --prefs "$prefs/p.db" --offline
trap 'rm -rf "$log" "$prefs"' EXIT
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
finish
