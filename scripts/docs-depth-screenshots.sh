#!/usr/bin/env bash
# Makes docs/depth/: the demo catalogue's "Depth" channel played hand-held and in the viewer at
# 1280x720 (the top-bottom 360° movie, laid out by its own metadata, the side-by-side 180° movie
# ahead, and hand-held behind, and the stereo slideshow), for looking at the depth by eye.
#   bash scripts/docs-depth-screenshots.sh [BUILD_DIR]   (default build-test)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-test}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
mkdir -p "$here/docs/depth"

shoot() {  # MODE(handheld|stereo)
  local mode=$1 press=tap toggle=OffVRTgl
  local behind="drag 40 0 30
frames 10
screenshot $here/docs/depth/movie-180-behind-handheld.png"
  # In the viewer the head turns only with a real one: the view behind is shot hand-held.
  if [ "$mode" = stereo ]; then press=gaze; toggle=OnVRTgl; behind="frames 1"; fi
  rm -rf "$data/Downlords"
  cat > "$data/script.txt" <<SCRIPT
until scene Menu 60
click $toggle
click StartBtn
until scene ChannelList 60
until ListItem[3] 60
$press ListItem[3]/ListItemBackgroundGradation/Thumbnail
until scene ContentList 60
until ListItem 60
$press ListItem[0]/ListItemBackgroundGradation/StreamingPlayButton
until scene MoviePlayer 60
until PlayControlButton 120
expect log the movie's own metadata gives top-bottom 360°
frames 40
screenshot $here/docs/depth/movie-top-bottom-$mode.png
key back
until scene ContentList 60
until ListItem 60
$press ListItem[1]/ListItemBackgroundGradation/StreamingPlayButton
until scene MoviePlayer 60
until PlayControlButton 120
frames 40
screenshot $here/docs/depth/movie-180-$mode.png
$behind
key back
until scene ContentList 60
until ListItem 60
$press ListItem[2]/ListItemBackgroundGradation/ContentDLButton
until scene SlideshowPlayer 120
photo 60
frames 30
screenshot $here/docs/depth/slideshow-$mode.png
quit
SCRIPT
  "$build/src/vr360" --demo --offscreen --fixed-step --window 1280x720 --data-dir "$data" --script "$data/script.txt" \
    > "$data/log.txt" 2>&1 || { tail -5 "$data/log.txt"; exit 1; }
  echo "docs/depth: *-$mode.png"
}

shoot handheld
shoot stereo
