#!/usr/bin/env bash
# Makes the players' pictures in docs/ from the demo catalogue (full size), by running the app
# offscreen with a script: the slideshow and the tour, hand-held at a desktop, a portrait phone
# and an ultra-wide phone size, and in the viewer at 1280x720.
#   bash scripts/docs-screenshots.sh [BUILD_DIR]   (default build-test)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-test}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# The script lines that open the content at ListItem[INDEX] of the content list, wait for SCENE
# and keep its picture as docs/NAME<suffix>.png.
player() {  # INDEX SCENE NAME
  cat <<LINES
until scene ContentList 60
until ListItem 60
$press ListItem[$1]/ListItemBackgroundGradation/ContentDLButton
until scene $2 120
photo 60
$look
frames 30
screenshot $here/docs/$3$suffix.png
LINES
}

shoot() {  # MODE(handheld|stereo) WIDTHxHEIGHT
  local mode=$1 size=$2 press=tap look="drag 0 6 30" reach="frames 1" toggle=OffVRTgl suffix="-$2"
  if [ "$mode" = stereo ]; then press=gaze; look="frames 1"; reach="frames 1"; toggle=OnVRTgl; suffix="-stereo-$2"; fi
  rm -rf "$data/Downlords"
  {
    cat <<SCRIPT
until scene Menu 60
click $toggle
click StartBtn
until scene ChannelList 60
until ListItem 60
$press ListItem[0]/ListItemBackgroundGradation/Thumbnail
SCRIPT
    player 1 SlideshowPlayer slideshow
    printf '%s\n' "$reach" "$press BackButton"
    player 2 VirtualTourPlayer tour
    echo quit
  } > "$data/script.txt"
  "$build/src/vr360" --demo --offscreen --fixed-step --window "$size" --data-dir "$data" --script "$data/script.txt" \
    > "$data/log.txt" 2>&1 || { tail -5 "$data/log.txt"; exit 1; }
  echo "docs: slideshow$suffix.png tour$suffix.png"
}

for size in ${SIZES:-1280x720 1080x2340 2520x1080}; do shoot handheld "$size"; done
[ -n "${SIZES:-}" ] || shoot stereo 1280x720
