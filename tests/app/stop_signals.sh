#!/usr/bin/env bash
# Every stop signal (SIGINT, SIGTERM, SIGHUP) at every moment a run can be in:
# at start (the moment the handlers are in, before any engine exists), in the
# middle of frames (a scenario, a --frames run) and in the middle of a load
# (a played level, a scenario's start scene). Each must exit with 128 + the
# signal, print one "Stopping: ... received; progress saved" line, and leave
# the save holding what was written before the signal.
# Usage: stop_signals.sh GAME_EXECUTABLE
set -euo pipefail
# Job control: background runs get SIGINT as a terminal's would, not ignored.
set -m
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
echo '{"name": "Small", "objects": [{"name": "Thing", "position": [0, 0, 0]}]}' >"$tmp/small.json"

cat >"$tmp/seed.json" <<'JSON'
{"scene": {"objects": []}, "prefs": {"kept": 7}, "steps": [{"frames": 1}]}
JSON
# Writes its marker, then runs for a day of game time.
cat >"$tmp/long.json" <<'JSON'
{"scene": {"objects": []}, "steps": [{"set_prefs": {"marker": 42}}, {"frames": 2}, {"seconds": 86400}]}
JSON
cat >"$tmp/load.json" <<'JSON'
{"steps": [{"set_prefs": {"marker": 42}}, {"seconds": 86400}]}
JSON

failures=0
fail() {
  echo "FAIL $case: $1"
  sed 's/^/    /' "$tmp/run.log"
  failures=$((failures + 1))
}

# Waits (up to 10 s) until the run has its handler for signal $1 in place.
wait_for_handler() {
  local bit=$((1 << ($1 - 1)))
  for _ in $(seq 1000); do
    local caught
    caught="$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)"
    [ -n "$caught" ] && (( 16#$caught & bit )) && return 0
    sleep 0.01
  done
  return 1
}

wait_for_line() {
  for _ in $(seq 400); do
    grep -q "$1" "$tmp/run.log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}

for sig in INT TERM HUP; do
  num="$(kill -l "$sig")"
  for moment in start frames_run scenario level_load scenario_load; do
    case="SIG$sig at $moment"
    rm -f "$tmp"/save.db* "$tmp"/run.log
    rm -rf "$tmp/navmesh-cache"
    "$game" --headless --prefs "$tmp/save.db" --scenario "$tmp/seed.json" >"$tmp/run.log" 2>&1 \
      || { fail "could not write the save"; continue; }
    marker=""
    case "$moment" in
    start) args=(--scene "$tmp/small.json" --frames 100000000); ready="" ;;
    frames_run) args=(--scene "$tmp/small.json" --frames 100000000); ready="Scene loaded: Small" ;;
    scenario) args=(--scenario "$tmp/long.json"); ready="Scene loaded"; marker=1 ;;
    level_load) args=(--scene "$tmp/huge.json" --frames 10); ready="Scene loaded: Huge" ;;
    scenario_load) args=(--scenario "$tmp/load.json" --scene "$tmp/huge.json"); ready="Scene loaded: Huge" ;;
    esac
    "$game" --headless --prefs "$tmp/save.db" "${args[@]}" >"$tmp/run.log" 2>&1 &
    pid=$!
    if [ -z "$ready" ]; then
      wait_for_handler "$num" || { fail "no handler for SIG$sig appeared"; kill -KILL "$pid"; wait "$pid" || true; pid=""; continue; }
    else
      wait_for_line "$ready" || { fail "the run did not get to '$ready'"; kill -KILL "$pid" 2>/dev/null; wait "$pid" || true; pid=""; continue; }
      sleep 0.2
      kill -0 "$pid" 2>/dev/null || { fail "the run ended before the signal"; wait "$pid" || true; pid=""; continue; }
    fi
    kill "-$sig" "$pid"
    ended=""
    for _ in $(seq 100); do # 5 s
      if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
      sleep 0.05
    done
    if [ -z "$ended" ]; then
      fail "still running 5 s after the signal"; kill -KILL "$pid"; wait "$pid" || true; pid=""; continue
    fi
    code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" -eq $((128 + num)) ] || { fail "exit code $code, expected $((128 + num))"; continue; }
    lines="$(grep -c "Stopping: SIG$sig received; progress saved" "$tmp/run.log" || true)"
    [ "$lines" -eq 1 ] || { fail "$lines 'Stopping: SIG$sig received; progress saved' lines, expected one"; continue; }
    if grep -q "scenario \(PASSED\|FAILED\)" "$tmp/run.log"; then fail "a verdict for a run that was stopped"; continue; fi
    expect='{"expect_pref": "kept", "equals": 7}'
    [ -n "$marker" ] && expect="$expect, {\"expect_pref\": \"marker\", \"equals\": 42}"
    echo "{\"scene\": {\"objects\": []}, \"steps\": [$expect]}" >"$tmp/check.json"
    cp "$tmp/run.log" "$tmp/stopped.log"
    if ! "$game" --headless --prefs "$tmp/save.db" --scenario "$tmp/check.json" >"$tmp/run.log" 2>&1; then
      cat "$tmp/stopped.log" >>"$tmp/run.log"
      fail "the save does not hold what was written before the signal"
      continue
    fi
    echo "ok   $case"
  done
done
# Started under nohup (SIGHUP ignored), a SIGHUP does not stop the game; SIGTERM still does.
case="SIGHUP under nohup"
rm -f "$tmp"/save.db* "$tmp"/run.log
(trap '' HUP; exec "$game" --headless --prefs "$tmp/save.db" --scene "$tmp/small.json" --frames 100000000) >"$tmp/run.log" 2>&1 &
pid=$!
if wait_for_line "Scene loaded: Small"; then
  kill -HUP "$pid"
  sleep 0.3
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" -eq 143 ] && grep -q "Stopping: SIGTERM received" "$tmp/run.log" && echo "ok   $case" \
      || fail "exit code $code after SIGTERM, expected 143 and the line"
  else
    wait "$pid" || true; pid=""; fail "SIGHUP stopped a run that was started with it ignored"
  fi
else
  fail "the run did not start"; kill -KILL "$pid" 2>/dev/null || true; wait "$pid" || true; pid=""
fi

[ "$failures" -eq 0 ] || { echo "$failures cases failed"; exit 1; }
echo "every stop signal at every moment: exit 128+signal, one line, save kept"
