#!/usr/bin/env bash
# Builds in Release and runs every benchmark; each prints its ratio to the
# baseline it measures in the same run and fails when it misses its target.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
FPS_BUILD_DIR="$root/build-release" FPS_BUILD_TYPE=Release "$root/scripts/build.sh"
status=0
for b in "$root"/build-release/bench/*_bench; do
  echo "== $(basename "$b")"
  run=()
  # Drawing is measured in a real window at 1280x720 on four cores.
  if [ "$(basename "$b")" = render_bench ] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s "-screen 0 1280x720x24")
    command -v taskset >/dev/null && run=(taskset -c 0-3 "${run[@]}")
  fi
  "${run[@]}" "$b" --benchmark_min_time=0.2 || status=1
done
exit $status
