#!/usr/bin/env bash
# A real window under Xvfb: xdotool clicks a button and drags a control, and
# the scenario (click_and_drag.json) waits until the UI recorder has seen the
# same "click ..." and "drag ... to (x,y)" lines a scenario click and drag give.
# Usage: click_and_drag.sh GAME_EXECUTABLE
set -euo pipefail
game="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/window_test.sh"
in_xvfb "$@"
start_game "ready for the pointer" --scenario "$here/click_and_drag.json" --window 1280x720 --fps-cap 60
# Let the window map and draw its first frames before pointing at it.
sleep 1
# Screen y counts from the top; the scene's from the bottom of 720 pixels.
xdotool mousemove --window "$win" 640 360 click 1
sleep 0.3
xdotool mousemove --window "$win" 200 200 mousedown 1
for p in "250 250" "300 270" "350 290" "400 300"; do
  sleep 0.1
  xdotool mousemove --window "$win" $p
done
sleep 0.2
xdotool mouseup 1
finish
