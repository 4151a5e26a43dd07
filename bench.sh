#!/usr/bin/env bash
# Builds in Release and runs every benchmark; each prints its ratio to the
# baseline it measures in the same run and fails when it misses its target.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
FPS_BUILD_DIR="$root/build-release" FPS_BUILD_TYPE=Release "$root/scripts/build.sh"
status=0
# Lines "<name>: <value> (target <t>) PASS|MISS" are gathered for the summary at the end.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for b in "$root"/build-release/bench/*_bench; do
  echo "== $(basename "$b")"
  if ! "$b" --benchmark_min_time=0.2 | tee -a "$log"; then status=1; fi
done
echo "== figures against their targets"
grep -E '\(target [^)]*\) (PASS|MISS)$' "$log" || true
exit $status
