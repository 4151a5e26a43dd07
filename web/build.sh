#!/usr/bin/env bash
# Builds the browser build into build-web/ (or $FPS_WEB_BUILD_DIR): the
# libraries once (web/build-deps.sh), the game's sounds with the desktop
# build's generator, then the game itself. The page is
# <build>/index.html with fps.js, fps.wasm and fps.data beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FPS_WEB_BUILD_DIR:-$root/build-web}"
native="${FPS_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

if ! command -v emcmake >/dev/null 2>&1; then
  echo "web: emscripten is not installed; scripts/install-web-deps.sh installs it" >&2
  exit 1
fi
# Emscripten's tools run on node and want Debian's own node modules (acorn)
# when the node on PATH is another one.
if [ -z "${NODE_PATH:-}" ] && [ -d /usr/share/nodejs/acorn ]; then export NODE_PATH=/usr/share/nodejs; fi

"$root/web/build-deps.sh" "$build"

# The sounds: synthesised by the desktop build's tool, packed as they are.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE="${FPS_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$native" --target sounds -j "$jobs" >/dev/null

emcmake cmake -S "$root/web" -B "$build/game" -DCMAKE_BUILD_TYPE=Release \
  -DFPS_WEB_DEPS="$build/deps/prefix" -DFPS_SOUNDS_DIR="$native/sounds" >/dev/null
cmake --build "$build/game" -j "$jobs" -- "$@"
# Compressed copies beside them, which web/serve.py sends to browsers that take gzip.
total=0
for f in index.html fps.js fps.wasm fps.data; do
  gzip -9 -n -k -f "$build/game/$f"
  total=$((total + $(stat -c %s "$build/game/$f.gz")))
done
echo "web: built $build/game/index.html ($((total / 1024)) KiB to download, compressed)"
