#!/usr/bin/env bash
# Runs every fuzz target for a bounded time under AddressSanitizer (leaks
# included) and fails on the first crash, leak or timeout.
#   fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
# Build first with: CC=clang CXX=clang++ cmake -S . -B build-fuzz -DFPS_FUZZ=ON && cmake --build build-fuzz
# Findings (crash-*, leak-*, timeout-*) are left in BUILD_DIR/fuzz-findings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}" && pwd)"
seconds="${2:-60}"
work="$build/fuzz-work"
findings="$build/fuzz-findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

# Seed corpora from the shipped files.
seeds() {
  local name="$1"; shift
  mkdir -p "$work/seeds-$name"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$work/seeds-$name/" || true; done
}
seeds scene "$root"/assets/scenes/*.json "$root"/tests/scenarios/*.json
seeds template "$root"/assets/templates/*.json
seeds scenario "$root"/tests/scenarios/*.json "$root"/assets/scenarios/*.json
seeds wav "$root"/assets/sounds/*.wav "$build"/sounds/ui_click.wav "$build"/sounds/dry_fire.wav
seeds ogg
seeds obj
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n' > "$work/seeds-obj/triangle.obj"
seeds pose_clip "$root"/assets/animations/*.json
seeds store
"$build/fuzz/make_store_seed" "$work/seeds-store/prefs.db"
seeds navmesh
"$build/fuzz/make_navmesh_seed" "$work/seeds-navmesh"

passed=0
failed=0
for target in scene template scenario wav ogg obj store navmesh pose_clip; do
  echo "== fuzz_$target for ${seconds}s"
  mkdir -p "$work/corpus-$target"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
     "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$findings/$target-" \
       "$work/corpus-$target" "$work/seeds-$target" > "$work/$target.log" 2>&1; then
    passed=$((passed + 1))
    grep -E "^stat::number_of_executed_units" "$work/$target.log" || true
  else
    failed=$((failed + 1))
    tail -40 "$work/$target.log"
    echo "fuzz_$target FOUND A PROBLEM (input kept in $findings)"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
