#!/usr/bin/env bash
# Builds vr360 for the browser with Debian's emscripten into build-web/ (BUILD_WEB_DIR): first the
# wasm dependencies (scripts/build-web-deps.sh, once a machine and package version), then the
# app: build-web/web/ holds the page (index.html), vr360.js, vr360.wasm and vr360.data (its
# assets). Serve that folder with the headers that threads need (Cross-Origin-Opener-Policy:
# same-origin, Cross-Origin-Embedder-Policy: require-corp), as vr360-server --web-app does.
#   JOBS=N   parallel jobs (default: the cores)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_WEB_DIR:-$here/build-web}"
jobs="${JOBS:-$(nproc)}"
JOBS="$jobs" bash "$here/scripts/build-web-deps.sh"
# shellcheck source=web-env.sh
source "$here/scripts/web-env.sh"

options=()
if command -v ccache > /dev/null; then
  options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  options+=(-G Ninja)
fi
web_offline emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}" \
  -DVR360_WEB_DEPS="$WEB_DEPS_DIR" -DCMAKE_CROSSCOMPILING_EMULATOR="$(IFS=';'; echo "${WEB_NODE[*]}")" \
  "${options[@]}" > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
web_offline cmake --build "$build" -j"$jobs"
