#!/usr/bin/env bash
# Makes a browser build's folder ready to serve (vr360-server serve --web-app WEBDIR, or nginx
# through nginx-config --web-app):
#   - adds the browser's own parts of the page (web/: the manifest, the service worker, the page
#     glue) and the icons the native build drew, from BUILD_DIR/assets/web (default build/), and
#     links them from index.html when it does not yet;
#   - gives the page's large files (the app's script, worker, wasm and data, the whole CJK font)
#     a copy named by their content (vr360.3f2a9c01ab12.wasm), which vr360-server and nginx let
#     browsers keep for a year, and names them in index.html (a map that the page's locateFile
#     reads); index.html, sw.js and the manifest keep their names and are revalidated each load;
#   - writes precache.json, the current build's files, which the service worker stores for an
#     offline start (all but fonts/, fetched when a text needs them);
#   - writes FILE.br and FILE.gz beside each file worth compressing (the server sends them to a
#     client that takes the coding); a compressed form newer than its file is kept.
# Prints the page's weight as a phone downloads it (brotli where there is a .br).
#   bash scripts/stage-web-app.sh WEBDIR
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
web="${1:?usage: stage-web-app.sh WEBDIR}"
parts="$build_dir/assets/web"
if [ ! -f "$parts/sw.js" ]; then
  echo "stage-web-app: no staged web parts in $parts (build the native tree first: bash scripts/build.sh)" >&2
  exit 1
fi
if [ ! -d "$web" ]; then
  echo "stage-web-app: not a directory: $web" >&2
  exit 1
fi
cp -r --preserve=timestamps "$parts/." "$web/"

# The page links the manifest and its icon and loads the glue (which registers the service
# worker); a page that does not yet gets the three lines, once.
page="$web/index.html"
if [ -f "$page" ] && ! grep -q 'vr360-web.js' "$page"; then
  sed -i -e 's|</head>|<link rel="manifest" href="manifest.webmanifest">\n<link rel="icon" href="icons/vr360-192.png">\n</head>|' \
         -e 's|</body>|<script src="vr360-web.js"></script>\n</body>|' "$page"
fi

# The large files by content: NAME.HASH.EXT beside NAME.EXT (copied, so that the build's own
# outputs stay as they are), earlier builds' copies removed, and the map from the build's names
# to these in index.html, read by the page's locateFile.
hashed_files=(vr360.js vr360.worker.js vr360.wasm vr360.data fonts/wqy-microhei.ttc)
declare -A hashed=()
map=""
for name in "${hashed_files[@]}"; do
  [ -f "$web/$name" ] || continue
  stem="${name%.*}" ext="${name##*.}"
  hash="$(sha256sum "$web/$name" | cut -c1-12)"
  target="$stem.$hash.$ext"
  for old in "$web/$stem".*."$ext" "$web/$stem".*."$ext".br "$web/$stem".*."$ext".gz; do
    case "${old#"$web/$stem."}" in
      "$hash.$ext"*) ;;
      [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]."$ext"*) rm -f "$old" ;;
    esac
  done
  [ -f "$web/$target" ] || cp --preserve=timestamps "$web/$name" "$web/$target"
  hashed["$name"]="$target"
  map="$map${map:+,}\"$name\":\"$target\""
done
if [ -f "$page" ] && [ -n "${hashed[vr360.js]:-}" ]; then
  grep -q '<script async src="vr360[.0-9a-f]*\.js"></script>' "$page" ||
    { echo "stage-web-app: $page loads no vr360.js to rename" >&2; exit 1; }
  sed -i -e '/<script id="vr360-files">/d' \
         -e 's|<script async src="vr360[.0-9a-f]*\.js"></script>|<script id="vr360-files">var vr360Files = {'"$map"'}; Module.locateFile = function (path, prefix) { return prefix + (vr360Files[path] \|\| path); };</script>\n<script async src="'"${hashed[vr360.js]}"'"></script>|' \
         "$page"
fi
# Not a file the page asks for under its build's name when a copy by content stands in for it.
by_name() { [ -z "${hashed[$1]:-}" ]; }

# The current build's files: every file but the compressed forms, the worker itself, the list
# and the build's names of the hashed files; paths relative to WEBDIR.
(cd "$web" && find . -type f ! -name '*.br' ! -name '*.gz' ! -name 'sw.js' ! -name 'precache.json*' ! -name '.*' |
  sed 's|^\./||' | while IFS= read -r name; do by_name "$name" && echo "$name"; done | LC_ALL=C sort |
  awk 'BEGIN { printf "[" } { printf "%s\"%s\"", (NR > 1 ? "," : ""), $0 } END { print "]" }') > "$web/precache.json.new"
# Replaced only when it changed, so that its compressed forms stay good.
if cmp -s "$web/precache.json.new" "$web/precache.json"; then rm "$web/precache.json.new"
else mv "$web/precache.json.new" "$web/precache.json"; fi

compressed=0
# VR360_WEB_COMPRESS=OFF leaves the compressed forms out (the browser tests need none).
[ "${VR360_WEB_COMPRESS:-ON}" = "ON" ] || exec echo "stage-web-app: $web ready (not compressed)"
while IFS= read -r -d '' file; do
  case "$file" in
    *.html|*.js|*.mjs|*.css|*.json|*.webmanifest|*.wasm|*.data|*.ttf|*.ttc|*.otf|*.svg|*.txt) ;;
    *) continue ;;
  esac
  by_name "${file#"$web/"}" || continue
  if [ ! "$file.gz" -nt "$file" ]; then
    gzip -9 -n -c "$file" > "$file.gz.tmp" && mv "$file.gz.tmp" "$file.gz"
    compressed=$((compressed + 1))
  fi
  if command -v brotli > /dev/null && [ ! "$file.br" -nt "$file" ]; then
    brotli -q "${BROTLI_QUALITY:-11}" -f -o "$file.br.tmp" "$file" && mv "$file.br.tmp" "$file.br"
    touch "$file.br"
  fi
done < <(find "$web" -type f ! -name '*.br' ! -name '*.gz' -print0)

# The weight of what a phone downloads before the first frame: the page, its script, its worker,
# the wasm and the data.
total=0
for name in index.html vr360.js vr360.worker.js vr360.wasm vr360.data vr360-web.js vr360-movies.js vr360-storage.js manifest.webmanifest; do
  file="$web/${hashed[$name]:-$name}"
  [ -f "$file" ] || continue
  if [ -f "$file.br" ] && [ "$file.br" -nt "$file" ]; then size=$(stat -c %s "$file.br")
  elif [ -f "$file.gz" ] && [ "$file.gz" -nt "$file" ]; then size=$(stat -c %s "$file.gz")
  else size=$(stat -c %s "$file"); fi
  total=$((total + size))
done
echo "stage-web-app: $web ready ($compressed files compressed again); page weight compressed: $total bytes"
