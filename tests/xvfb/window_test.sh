# Shared by the window tests here (sourced, not run): each runs itself again
# inside a fresh Xvfb display, starts the game in a real window on a scenario,
# and waits for the scenario's ready line and the window before driving it.
#
#   in_xvfb "$@"                        first thing: re-runs the script under xvfb-run
#   start_game READY ARGS...            the game with ARGS in the background; sets
#                                       $pid, $log and $win once READY is printed
#   seen TEXT                           whether the game has printed TEXT
#   finish                              waits for the game, prints its log, returns its exit code

in_xvfb() {
  if [ -z "${XVFB_INSIDE:-}" ]; then
    export XVFB_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
  fi
  unset SDL_VIDEODRIVER
}

seen() { grep -q "$1" "$log"; }

start_game() {
  local ready="$1"
  shift
  log="$(mktemp)"
  trap 'rm -f "$log"' EXIT
  "$game" "$@" >"$log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 200); do
    if seen "$ready"; then
      win="$(xdotool search --name '^fps$' | head -1 || true)"
      [ -n "$win" ] && break
    fi
    sleep 0.1
  done
  if [ -z "$win" ]; then
    cat "$log"
    kill "$pid" 2>/dev/null || true
    echo "no game window appeared"
    exit 1
  fi
}

finish() {
  local status=0
  wait "$pid" || status=$?
  cat "$log"
  return "$status"
}
