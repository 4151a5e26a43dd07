#!/usr/bin/env bash
# A real window under Xvfb resized to 32767 pixels wide (xdotool, as a window
# manager or a script could): the game says once that the size is more than
# can be drawn, takes the window back under the cap, keeps drawing and ends
# its scenario normally instead of crashing in the GL rasteriser. (Wide and
# low, so that drawing at the cap stays cheap.)
# Usage: window_resize.sh GAME_EXECUTABLE
set -euo pipefail
game="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/window_test.sh"
in_xvfb "$@"
start_game "ready to be resized" --scenario "$here/window_resize.json" --window 1280x720 --fps-cap 30
sleep 0.5
xdotool windowsize "$win" 32767 400
status=0
finish || status=$?
[ "$status" -eq 0 ] || { echo "exit code $status"; exit 1; }
lines="$(grep -c "window: resized to 32767x400, more than can be drawn; taken back to 16384x400" "$log" || true)"
[ "$lines" -eq 1 ] || { echo "$lines lines saying the size was capped, expected one"; exit 1; }
echo "resized to 32767x400: capped with one line, still drawing"
