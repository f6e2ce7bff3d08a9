#!/usr/bin/env bash
# The browser tests: installs puppeteer-core as tests/web/package-lock.json pins it (npm ci, no
# browser downloaded: Debian's chromium is the browser) and runs tests/web/harness.mjs against
# the vr360-server of BUILD_DIR (default build/), which must be built (with its staged assets):
# first on the harness's own page, then on the app's page when the browser build is there.
# Skipped, with a line saying why, where chromium or node is missing; VR360_WEB=OFF skips it.
#   bash scripts/test-web.sh [--web-app DIR] [--keep]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
if [ "${VR360_WEB:-ON}" != "ON" ]; then
  echo "test-web: skipped (VR360_WEB=${VR360_WEB})"
  exit 0
fi
for tool in chromium node npm; do
  if ! command -v "$tool" > /dev/null; then
    echo "test-web: skipped: $tool is not installed (scripts/packages/build.list)"
    exit 0
  fi
done
cd "$here/tests/web"
# npm ci again only when the lock file has changed since the last install.
lock_sum="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ "$(cat node_modules/.vr360-lock 2> /dev/null || true)" != "$lock_sum" ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_sum" > node_modules/.vr360-lock
fi
status=0
node harness.mjs --build "$build_dir" "$@" || status=$?
if [ "$status" -eq 77 ]; then
  echo "test-web: skipped: the machine lacks what the browser tests need (above)"
  exit 0
fi
[ "$status" -eq 0 ] || exit "$status"
# The app itself, when the browser build is there (build-web/web from scripts/build-web.sh;
# VR360_WEB_DIR picks another): its page through the real server, to its Menu; then the app's
# own browser tests (tests/web/*.test.mjs, node's test runner).
web_app="${VR360_WEB_DIR:-$here/build-web/web}"
if [ -f "$web_app/vr360.wasm" ]; then
  node harness.mjs --build "$build_dir" --web-app "$web_app"
else
  echo "test-web: no browser build in $web_app (bash scripts/build-web.sh makes it): the app's page is not loaded"
fi
if compgen -G "$here/tests/web/*.test.mjs" > /dev/null && [ -f "$web_app/vr360.wasm" ]; then
  # One file at a time: node's runner would start every file's browser and servers at once,
  # more than a 2-core machine runs within the tests' bounds. Every file runs; any failure
  # fails the run.
  for test_file in "$here"/tests/web/*.test.mjs; do
    VR360_WEB_DIR="$web_app" VR360_BUILD_DIR="$build_dir" node --test "$test_file" || status=1
  done
  exit "$status"
fi
