#!/usr/bin/env bash
# The browser test: serves the browser build on 127.0.0.1 (a free port) and
# plays it in headless Chromium (browser_test.mjs). The build is web/build.sh's.
# With --bench, one scene's frames are timed instead (bench.mjs).
#
#   web/test/run.sh [WEB_BUILD_DIR] [--screenshots DIR]
#   web/test/run.sh WEB_BUILD_DIR --bench SCENE FRAMES
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-${FPS_WEB_BUILD_DIR:-$root/build-web}}"
shift || true
site="$build/game"
if [ ! -f "$site/index.html" ] || [ ! -f "$site/fps.wasm" ]; then
  echo "web test: no browser build in $site (run web/build.sh; ./test does)" >&2
  exit 1
fi
"$here/ensure-node-modules.sh"

log="$(mktemp)"
FPS_SERVE_QUIET=1 python3 "$root/web/serve.py" "$site" --port 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
url=""
for _ in $(seq 100); do
  url="$(grep -o 'http://127.0.0.1:[0-9]*/' "$log" | head -n1 || true)"
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "web test: the server did not start" >&2; exit 1; }
if [ "${1:-}" = "--bench" ]; then
  node "$here/bench.mjs" "$url" "${@:2}"
else
  node "$here/browser_test.mjs" "$url" "$@"
fi
