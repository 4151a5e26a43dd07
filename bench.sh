#!/usr/bin/env bash
# Builds in Release and runs the benchmarks (all, or those whose names contain
# one of the arguments: ./bench.sh arena prefs). Each benchmark prints its
# judged figures on lines starting "FIGURE" (bench::figure in
# bench/bench_support.h) and exits non-zero when one misses its target; the
# summary at the end lists every figure with its target and verdict.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/install-web-deps.sh"
FPS_BUILD_DIR="$root/build-release" FPS_BUILD_TYPE=Release "$root/scripts/build.sh"
# The browser build, for web_frames_bench (the browser against the desktop).
FPS_BUILD_DIR="$root/build-release" "$root/web/build.sh" >/dev/null
status=0
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
for b in "$root"/build-release/bench/*_bench; do
  name="$(basename "$b")"
  if [ $# -gt 0 ]; then
    wanted=0
    for w in "$@"; do [[ "$name" == *"$w"* ]] && wanted=1; done
    [ $wanted = 1 ] || continue
  fi
  echo "== $name"
  out="$(mktemp)"
  rc=0
  run=()
  # Drawing is measured in a real window at 1280x720 on four cores.
  if [ "$name" = render_bench ] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s "-screen 0 1280x720x24")
    command -v taskset >/dev/null && run=(taskset -c 0-3 "${run[@]}")
  fi
  "${run[@]}" "$b" --benchmark_min_time=0.2 | tee "$out" || rc=$?
  [ $rc = 0 ] || status=1
  # Figures as "FIGURE <what> = <value> (target ...) PASS|MISS", or as
  # "<what>: <value> (target ...) PASS|MISS".
  figures="$(sed -n "s/^FIGURE /$name: /p" "$out"; grep -E '\(target [^)]*\) (PASS|MISS)$' "$out" | grep -v '^FIGURE ' | sed "s/^/$name: /" || true)"
  if [ -n "$figures" ]; then
    echo "$figures" >>"$summary"
  else
    # A benchmark not yet itemising its figures: its own verdict stands for them.
    echo "$name: (no itemised figures) $( [ $rc = 0 ] && echo PASS || echo MISS )" >>"$summary"
  fi
  rm -f "$out"
done
echo
echo "== figures (target, verdict)"
cat "$summary"
echo "== $( [ $status = 0 ] && echo 'every target met' || echo 'TARGETS MISSED' )"
exit $status
