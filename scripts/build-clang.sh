#!/usr/bin/env bash
# Builds the app and the server with clang (Debian's clang 14, the compiler of the browser build)
# into build-clang/, without tests and without optimisation or debug information: a check that
# the tree still compiles with clang as well as with GCC, which scripts/test.sh runs. Sources
# compile in batches as in the sanitizer build (VR360_UNITY_BUILD=OFF compiles them one by one).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CLANG_BUILD_DIR:-$here/build-clang}"

options=()
if command -v ccache > /dev/null; then
  options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Ninja for a new directory, as scripts/build.sh does.
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja > /dev/null; then
  options+=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DVR360_TESTS=OFF -DVR360_UNITY_BUILD="${VR360_UNITY_BUILD:-ON}" "${options[@]}" \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"${BUILD_JOBS:-$(nproc)}"
