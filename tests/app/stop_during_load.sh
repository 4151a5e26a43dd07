#!/usr/bin/env bash
# SIGTERM in the middle of a long load: the navigation mesh of a huge level
# takes far longer to build than this test waits. The game must end within
# two seconds, the way a normal stop ends (exit 128 + 15, one log line), with
# its save file whole: what was in it before is still there.
# Usage: stop_during_load.sh GAME_EXECUTABLE
set -euo pipefail
game="$1"
tmp="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/huge_level.sh"
write_huge_level "$tmp/huge.json"

cat >"$tmp/seed.json" <<'JSON'
{"scene": {"objects": []}, "prefs": {"kept": 7, "name": "before"}, "steps": [{"frames": 1}]}
JSON
cat >"$tmp/check.json" <<'JSON'
{"scene": {"objects": []}, "steps": [{"expect_pref": "kept", "equals": 7}, {"expect_pref": "name", "equals": "before"}]}
JSON

"$game" --headless --prefs "$tmp/save.db" --scenario "$tmp/seed.json" >"$tmp/seed.log" 2>&1 \
  || { cat "$tmp/seed.log"; echo "could not write the save"; exit 1; }

"$game" --headless --prefs "$tmp/save.db" --scene "$tmp/huge.json" >"$tmp/run.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -q "Scene loaded: Huge" "$tmp/run.log" && break
  sleep 0.05
done
grep -q "Scene loaded: Huge" "$tmp/run.log" || { cat "$tmp/run.log"; echo "the level did not start loading"; exit 1; }
sleep 0.3
kill -0 "$pid" 2>/dev/null || { cat "$tmp/run.log"; echo "the load ended before it was stopped"; exit 1; }
kill -TERM "$pid"
ended=""
for _ in $(seq 40); do # 2 s
  if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
  sleep 0.05
done
if [ -z "$ended" ]; then
  cat "$tmp/run.log"; echo "still running 2 s after SIGTERM"; exit 1
fi
set +e
wait "$pid"
code=$?
set -e
pid=""
if [ "$code" -ne 143 ]; then cat "$tmp/run.log"; echo "exit code $code, expected 143"; exit 1; fi
if [ "$(grep -c "Navigation mesh build stopped" "$tmp/run.log")" -ne 1 ]; then
  cat "$tmp/run.log"; echo "expected one line saying the build stopped"; exit 1
fi

"$game" --headless --prefs "$tmp/save.db" --scenario "$tmp/check.json" >"$tmp/check.log" 2>&1 \
  || { cat "$tmp/check.log"; echo "the save lost what it held"; exit 1; }
if ls "$tmp" | grep -v -E '^(huge|seed|check)\.json$|^(seed|run|check)\.log$|^save\.db(-wal|-shm|\.lock)?$|^navmesh-cache$' | grep -q .; then
  ls -la "$tmp"; echo "unexpected files beside the save (moved aside?)"; exit 1
fi
echo "stopped during the load, save intact"
