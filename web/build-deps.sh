#!/usr/bin/env bash
# Builds the third-party libraries the browser build links, for WebAssembly,
# from Debian's own source packages (verified by apt), into
# <build>/deps/prefix. Done once per build folder: a stamp file per library
# keeps later runs to a check. Only what the game needs is built: SDL2's
# core with its browser video, audio and gamepad backends, FreeType and
# SDL2_ttf for text, SDL2_mixer with WAV (and Ogg through its bundled
# decoder), Bullet's collision and dynamics, Recast/Detour, and the SQLite
# amalgamation.
#
#   web/build-deps.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:?usage: build-deps.sh BUILD_DIR}" && cd "$1" && pwd)"
deps="$build/deps"
src="$deps/src"
prefix="$deps/prefix"
jobs="$(nproc 2>/dev/null || echo 2)"
mkdir -p "$src" "$prefix/include" "$prefix/lib"

if ! command -v emcmake >/dev/null 2>&1; then
  echo "web: emscripten is not installed (scripts/install-web-deps.sh installs it)" >&2
  exit 1
fi

# Debian's source packages, fetched once (apt checks their signatures).
fetch() { # source-package directory-glob
  local pkg="$1" dir
  dir="$(find "$src" -maxdepth 1 -type d -name "$2" | head -n1)"
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      echo "web: could not fetch the Debian source of $pkg (is a deb-src entry set up? scripts/install-web-deps.sh adds one)" >&2
      exit 1
    }
    dir="$(find "$src" -maxdepth 1 -type d -name "$2" | head -n1)"
  fi
  echo "$dir"
}

done_stamp() { [ -f "$deps/$1.stamp" ]; }
stamp() { touch "$deps/$1.stamp"; }

cmake_lib() { # name source-dir extra-cmake-args... ; configure, build and install
  local name="$1" dir="$2"
  shift 2
  echo "web: building $name for WebAssembly"
  emcmake cmake -S "$dir" -B "$deps/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log" >&2; echo "web: configuring $name failed (see $deps/build-$name.log)" >&2; exit 1; }
}

build_install() { # name [targets...]
  local name="$1"
  shift
  if [ $# -gt 0 ]; then
    cmake --build "$deps/build-$name" -j "$jobs" --target "$@" >>"$deps/build-$name.log" 2>&1
  else
    cmake --build "$deps/build-$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 &&
      cmake --install "$deps/build-$name" >>"$deps/build-$name.log" 2>&1
  fi || { tail -n 30 "$deps/build-$name.log" >&2; echo "web: building $name failed (see $deps/build-$name.log)" >&2; exit 1; }
}

if ! done_stamp sdl2; then
  dir="$(fetch libsdl2 'libsdl2-2*')"
  cmake_lib sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_RENDER=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
  build_install sdl2
  stamp sdl2
fi

if ! done_stamp freetype; then
  dir="$(fetch freetype 'freetype-2*')"
  cmake_lib freetype "$dir" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  build_install freetype
  stamp freetype
fi

if ! done_stamp sdl2_ttf; then
  dir="$(fetch libsdl2-ttf 'libsdl2-ttf-2*')"
  cmake_lib sdl2_ttf "$dir" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_INSTALL=ON
  build_install sdl2_ttf
  stamp sdl2_ttf
fi

if ! done_stamp sdl2_mixer; then
  dir="$(fetch libsdl2-mixer 'libsdl2-mixer-2*')"
  cmake_lib sdl2_mixer "$dir" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_INSTALL=ON \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
  build_install sdl2_mixer
  stamp sdl2_mixer
fi

if ! done_stamp bullet; then
  dir="$(fetch bullet 'bullet-3*')"
  cmake_lib bullet "$dir" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON
  # Collision, dynamics and the maths only; soft bodies and the rest are unused.
  build_install bullet BulletDynamics BulletCollision LinearMath
  mkdir -p "$prefix/include/bullet"
  (cd "$dir/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  find "$deps/build-bullet" -name 'lib*.a' \( -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' \
    -o -name 'libLinearMath.a' \) -exec cp {} "$prefix/lib/" \;
  stamp bullet
fi

if ! done_stamp recast; then
  dir="$(fetch recastnavigation 'recastnavigation-*')"
  cmake_lib recast "$dir" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
  build_install recast
  stamp recast
fi

if ! done_stamp sqlite; then
  dir="$(fetch sqlite3 'sqlite3-3*')"
  echo "web: building sqlite for WebAssembly"
  # The amalgamation is generated by the source tree's own tools (native, tclsh).
  mkdir -p "$deps/build-sqlite"
  (cd "$deps/build-sqlite" && "$dir/configure" --disable-tcl >/dev/null 2>&1 && make -j "$jobs" sqlite3.c >/dev/null 2>&1) ||
    { echo "web: generating the sqlite amalgamation failed (needs tclsh: scripts/install-web-deps.sh installs tcl)" >&2; exit 1; }
  # No threads in the page, no extensions to load.
  emcc -O2 -DNDEBUG -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c "$deps/build-sqlite/sqlite3.c" -o "$deps/build-sqlite/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/build-sqlite/sqlite3.o"
  cp "$deps/build-sqlite/sqlite3.h" "$prefix/include/"
  stamp sqlite
fi

# Header-only libraries straight from Debian's -dev packages; linked, not
# copied, so the system include folder itself is never on the web's path.
for h in glm nlohmann fmt stb; do
  [ -e "$prefix/include/$h" ] || ln -s "/usr/include/$h" "$prefix/include/$h"
done
echo "web: libraries ready in $prefix"
