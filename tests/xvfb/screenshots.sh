#!/usr/bin/env bash
# The screenshot scenarios (tests/scenarios/screenshot_*.json) played in a real window under
# Xvfb, one scene kind each; then every picture is checked for detail and the weapon panels for
# being different (tests/scripts/picture_detail.py says how).
# Usage: screenshots.sh GAME_EXECUTABLE [--update]   (--update also copies them to docs/screenshots)
set -euo pipefail
game="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/window_test.sh"
in_xvfb "$@"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
status=0
for s in "$root"/tests/scenarios/screenshot_*.json; do
  # Pictures are written where the game runs.
  if ! (cd "$out" && "$game" --scenario "$s" --window 1280x720 --prefs :memory: --offline >"$out/log" 2>&1); then
    cat "$out/log"
    echo "screenshot scenario failed: $s"
    status=1
  fi
done
[ "$status" = 0 ] || exit "$status"
# --weapon-pictures also compares the weapons' own pictures on the panels: no two alike.
python3 "$root/tests/scripts/picture_detail.py" "$out" --weapon-pictures
if [ "${2:-}" = "--update" ]; then
  cp "$out"/scene_*.png "$root/docs/screenshots/"
  echo "copied to docs/screenshots"
fi
