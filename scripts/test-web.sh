#!/usr/bin/env bash
# Runs the browser tests (tests/web/*.test.mjs) on the built page (build-web/web, from
# scripts/build-web.sh; VR360_WEB_DIR picks another) in Debian's headless Chromium, through
# puppeteer-core at the version of tests/web/package-lock.json (npm ci; it downloads no browser).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
web="${VR360_WEB_DIR:-$here/build-web/web}"
if [ ! -f "$web/vr360.wasm" ]; then
  echo "test-web: no browser build in $web (bash scripts/build-web.sh makes it)" >&2
  exit 1
fi
(cd "$here/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
VR360_WEB_DIR="$web" node --test "$here"/tests/web/*.test.mjs
