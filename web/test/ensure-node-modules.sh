#!/usr/bin/env bash
# Installs the browser test's npm packages, exactly as the lockfile pins them,
# when they are missing or the lockfile changed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stamp="$here/node_modules/.lock-installed"
if [ -f "$stamp" ] && cmp -s "$stamp" "$here/package-lock.json"; then exit 0; fi
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
cp "$here/package-lock.json" "$stamp"
