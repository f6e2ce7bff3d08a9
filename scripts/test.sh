#!/usr/bin/env bash
# Sets everything up and runs every test: installs the packages, builds with the sanitizers
# into build-test/, and runs ctest (unit, scene, render offscreen, end-to-end).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$here/build-test}"
export VR360_SANITIZE="${VR360_SANITIZE:-ON}"
export CMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}"
bash "$here/scripts/build.sh"

# Software GL without a display; leak checks stay off because the GL and font libraries keep
# process-lifetime caches that the leak checker would report.
export SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" --timeout 300
