#!/usr/bin/env bash
# Sets everything up and runs every test: installs the packages, builds with the sanitizers
# into build-test/, and runs ctest (unit, scene, render offscreen, end-to-end); then builds the
# threaded tests (those labelled "threads": net, service, tasks, demo generator) with ThreadSanitizer into
# build-tsan/ and runs them (VR360_TSAN=OFF skips it); then the app and the server are compiled
# with clang into build-clang/ (scripts/build-clang.sh; VR360_CLANG=OFF skips it); last, the fuzz targets are built with
# clang into build-fuzz/ and run over their seed corpora and for a short while each
# (scripts/fuzz.sh; VR360_FUZZ=OFF skips it). The browser tests (scripts/test-web.sh) run after the
# sanitizer tests, on the browser build too (made or rebuilt first; VR360_WEB_BUILD=auto|OFF).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$here/build-test}"
export VR360_SANITIZE="${VR360_SANITIZE:-ON}"
export CMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}"
# Both sanitizer builds compile in batches (cmake/Vr360Unity.cmake): most of a build's time on
# two cores went into reading the same headers for every source.
export VR360_UNITY_BUILD="${VR360_UNITY_BUILD:-ON}"
# Each stage ends with a line of its wall time, so a slow CI run shows where the time went.
stage_start=$SECONDS
stage_done() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}
bash "$here/scripts/build.sh"
stage_done "the sanitizer build"

# Software GL without a display; leak checks stay off because the GL and font libraries keep
# process-lifetime caches that the leak checker would report.
export SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
stage_done "the sanitizer tests"

# The browser build (build-web/, scripts/build-web.sh), made or rebuilt so that the browser tests
# load the app of this tree; VR360_WEB_BUILD=auto builds it only where this clone has one, OFF
# leaves it as it is. The wasm dependencies come from their cache outside the clone: a machine
# builds them once (about ten minutes on a few cores), later runs and clones reuse them.
web_build="${VR360_WEB_BUILD:-ON}"
if [ "${VR360_WEB:-ON}" = "ON" ] && { [ "$web_build" = "ON" ] ||
  { [ "$web_build" = "auto" ] && [ -f "$here/build-web/CMakeCache.txt" ]; }; }; then
  # Optimised whatever the sanitizer build's type: a debug page weighs about 74 MB of wasm and
  # takes tens of seconds to start in the browser, past the tests' bounds.
  CMAKE_BUILD_TYPE=Release bash "$here/scripts/build-web.sh"
  stage_done "the browser build"
fi
# The browser tests, in Debian's chromium against the server just built (scripts/test-web.sh;
# skipped without chromium and node, VR360_WEB=OFF skips them).
bash "$here/scripts/test-web.sh"
stage_done "the browser tests"

if [ "${VR360_TSAN:-ON}" = "ON" ]; then
  # Only the targets the threaded tests need (the server binary among them); ccache, when
  # present, keeps the second build short.
  tsan_dir="${TSAN_BUILD_DIR:-$here/build-tsan}"
  launcher=()
  if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # Ninja for a new directory, as scripts/build.sh does.
  if [ ! -f "$tsan_dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then
    launcher+=(-G Ninja)
  fi
  cmake -S "$here" -B "$tsan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVR360_TSAN=ON -DVR360_SANITIZE=OFF \
    -DVR360_UNITY_BUILD="$VR360_UNITY_BUILD" \
    "${launcher[@]}" > "$tsan_dir.configure.log" 2>&1 || { cat "$tsan_dir.configure.log"; exit 1; }
  # The test programs labelled "threads" (tests/CMakeLists.txt), and only their tests.
  cmake --build "$tsan_dir" -j"$(nproc)" --target vr360-server vr360_thread_tests
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp}"
  (cd "$tsan_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 300 -L threads)
  stage_done "the ThreadSanitizer build and tests"
fi

if [ "${VR360_CLANG:-ON}" = "ON" ]; then
  # The app and the server compiled with clang as well (the browser build's compiler); build
  # only, no tests.
  bash "$here/scripts/build-clang.sh"
  stage_done "the clang build"
fi

if [ "${VR360_FUZZ:-ON}" = "ON" ]; then
  bash "$here/scripts/fuzz.sh"
  stage_done "the fuzz build and runs"
fi
echo "test.sh: all stages took $SECONDS s"
