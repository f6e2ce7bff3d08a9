#!/usr/bin/env bash
# Sets everything up and runs the app on its demo catalogue.
# Extra arguments go to vr360 (for example --offscreen --frames 600).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$here/build}"
export VR360_TESTS="${VR360_TESTS:-OFF}"
bash "$here/scripts/build.sh"

args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " ${args[*]-} " != *" --offscreen "* ]]; then
  echo "run-demo: no display here, so the app runs offscreen for 300 frames; on a desktop it opens a window."
  args+=(--offscreen --frames 300)
fi
exec "$BUILD_DIR/src/vr360" --demo "${args[@]}"
