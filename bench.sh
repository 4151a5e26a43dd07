#!/usr/bin/env bash
# Builds in Release and runs every benchmark; each prints its ratio to the
# baseline it measures in the same run and fails when it misses its target.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/install-web-deps.sh"
FPS_BUILD_DIR="$root/build-release" FPS_BUILD_TYPE=Release "$root/scripts/build.sh"
# The browser build, for web_frames_bench (the browser against the desktop).
FPS_BUILD_DIR="$root/build-release" "$root/web/build.sh" >/dev/null
status=0
for b in "$root"/build-release/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || status=1
done
exit $status
