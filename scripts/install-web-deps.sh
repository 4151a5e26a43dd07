#!/usr/bin/env bash
# Installs what the browser build and its test need, beyond
# scripts/install-deps.sh: Debian's Emscripten, the tools that unpack and
# generate the libraries' Debian sources (a deb-src entry for apt is added
# when there is none), and Debian's Chromium for the browser test.
# Idempotent; uses sudo when not root.
set -euo pipefail

packages=(emscripten dpkg-dev xz-utils tcl chromium nodejs npm)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "error: need root or sudo to install the web build's tools" >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

updated=0
# Sources for `apt-get source`: Debian's own, checked by apt like its binaries.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding Debian's source packages to apt (for the browser build's libraries)"
  "${as_root[@]}" tee /etc/apt/sources.list.d/fps-web-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  "${as_root[@]}" apt-get update -qq
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  # A node (and npm) from elsewhere on PATH is used as it is.
  if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
[ "$updated" -eq 1 ] || "${as_root[@]}" apt-get update -qq
if ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "error: could not install ${missing[*]}: the browser build and its test need them" >&2
  exit 1
fi
