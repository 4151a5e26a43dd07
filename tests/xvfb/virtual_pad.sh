#!/usr/bin/env bash
# A real window under Xvfb played by a gamepad alone: FPS_VIRTUAL_PAD makes the
# game attach an SDL virtual joystick and press its buttons (SDL's own gamepad
# events, as from a real pad); virtual_pad.json checks that the menu is walked
# into level 1 and the level paused and resumed.
# Usage: virtual_pad.sh GAME_EXECUTABLE
set -euo pipefail
game="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/window_test.sh"
in_xvfb "$@"
prefs="$(mktemp -d)"
trap 'rm -rf "$prefs"' EXIT
# D-pad down shows the focus on PLAY, A presses it; the stick moves to mission 1,
# A opens it, A starts it; in the level: Start pauses, B resumes, Start pauses,
# down shows the focus on Resume, A resumes.
export FPS_VIRTUAL_PAD="wait 60, down, a, wait 10, stick down, a, wait 10, a, wait 600, start, wait 20, b, wait 20, start, wait 20, down, a"
exec "$game" --scenario "$here/virtual_pad.json" --window 1280x720 --fps-cap 60 --prefs "$prefs/p.db" --offline
