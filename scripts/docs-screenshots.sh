#!/usr/bin/env bash
# Makes the pictures in docs/ from the demo catalogue (full size), by running the app offscreen
# with a script: both lists (docs/lists/) and the slideshow and the tour, hand-held and in the
# viewer, at a desktop, a full-HD, a portrait phone and an ultra-wide phone size; the menu and
# its pages at 1280x720 (menu and help also upright at 1080x2340); the download popup and the
# movie player at 1280x720 in both modes.
#   bash scripts/docs-screenshots.sh [BUILD_DIR]   (default build-test)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-test}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

shoot() {  # MODE(handheld|stereo) WIDTHxHEIGHT
  local mode=$1 size=$2 press=tap look="drag 0 6 30" reach="frames 1" toggle=OffVRTgl suffix="-$2"
  local back="look PageTitleText" menu="frames 1" extra="frames 1" shot="#" portrait=""
  if [ "$mode" = stereo ]; then press=gaze; look="frames 1"; reach="frames 1"; toggle=OnVRTgl; suffix="-stereo-$2"; fi
  [ "$mode" = stereo ] || back="frames 1"
  [ "$size" = 1080x2340 ] && portrait="-portrait"
  # The menu's pages once hand-held (also upright); the popup and the movie once in each mode.
  if [ "$mode" = handheld ] && { [ "$size" = 1280x720 ] || [ -n "$portrait" ]; }; then
    menu="screenshot $here/docs/menu$portrait.png
click HelpButton
until scene Help 60
frames 10
screenshot $here/docs/help$portrait.png
key back
until scene Menu 60"
    [ -n "$portrait" ] || menu="$menu
click LicenseButton
until scene License 60
frames 10
screenshot $here/docs/license.png
key back
until scene Menu 60
click OffVRTgl
click NextBtn
until scene SelectGyro 60
frames 10
screenshot $here/docs/select-gyro.png
key back
until scene Menu 60
click OnVRTgl
click NextBtn
until scene SelectVR 60
frames 10
screenshot $here/docs/select-vr.png
key back
until scene Menu 60"
  fi
  [ "$size" = 1280x720 ] && shot="screenshot"
  [ "$size" = 1280x720 ] && extra="$press ListItem[0]/ListItemBackgroundGradation/StreamingPlayButton
until scene MoviePlayer 60
until PlayControlButton 120
${look/6 30/8 30}
frames 30
screenshot $here/docs/movie-player${suffix%-$size}.png"
  rm -rf "$data/Downlords"
  cat > "$data/script.txt" <<SCRIPT
until scene Menu 60
$menu
click $toggle
click StartBtn
until scene ChannelList 60
until ListItem 60
pictures 60
frames 10
screenshot $here/docs/lists/channel-list-$mode-$size.png
$press ListItem[0]/ListItemBackgroundGradation/Thumbnail
until scene ContentList 60
until ListItem 60
pictures 60
$back
frames 10
screenshot $here/docs/lists/content-list-$mode-$size.png
$press ListItem[1]/ListItemBackgroundGradation/ContentDLButton
until AlertObject/DownloadPopup 10
$shot $here/docs/download-popup${suffix%-$size}.png
until scene SlideshowPlayer 120
photo 60
$look
frames 30
screenshot $here/docs/slideshow$suffix.png
$reach
$press BackButton
until scene ContentList 60
until ListItem 60
$press ListItem[2]/ListItemBackgroundGradation/ContentDLButton
until scene VirtualTourPlayer 120
photo 60
$look
frames 30
screenshot $here/docs/tour$suffix.png
$reach
$press BackButton
until scene ContentList 60
until ListItem 60
$extra
quit
SCRIPT
  "$build/src/vr360" --demo --offscreen --fixed-step --window "$size" --data-dir "$data" --script "$data/script.txt" \
    > "$data/log.txt" 2>&1 || { tail -5 "$data/log.txt"; exit 1; }
  echo "docs: lists/*-$mode-$size.png slideshow$suffix.png tour$suffix.png"
}

# The catalogue first, so that the Menu's pictures show no progress line of its making.
"$build/src/vr360" --demo --data-dir "$data" channels > "$data/log.txt" 2>&1 || { tail -5 "$data/log.txt"; exit 1; }
for size in ${SIZES:-1280x720 1920x1080 1080x2340 2520x1080}; do shoot handheld "$size"; shoot stereo "$size"; done
