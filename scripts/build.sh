#!/usr/bin/env bash
# Installs what the build needs, then configures and builds vr360 into BUILD_DIR (default build/).
#   VR360_SANITIZE=ON  builds with AddressSanitizer and UndefinedBehaviorSanitizer (the test build).
#   VR360_TESTS=OFF    leaves the tests out (the demo build).
#   VR360_UNITY_BUILD=ON  compiles the sources in batches (a whole build in about half the time;
#                      an edit then recompiles its batch): what scripts/test.sh builds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"

bash "$here/scripts/install-deps.sh"
# A new build directory gets Ninja (build.list installs it): it compiles a program's sources while
# the libraries they link are still building, where make waits for each library first and, with
# batched sources, left one of two cores idle at each library. A configured directory keeps the
# generator it has.
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$here" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DVR360_SANITIZE="${VR360_SANITIZE:-OFF}" -DVR360_TESTS="${VR360_TESTS:-ON}" \
  -DVR360_UNITY_BUILD="${VR360_UNITY_BUILD:-OFF}" > "$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" -j"$(nproc)"
