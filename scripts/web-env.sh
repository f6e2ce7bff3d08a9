# Sourced by the browser build's scripts: where the wasm dependencies live and the emscripten
# environment that builds with them. Sets WEB_DEPS_KEY, WEB_DEPS_DIR (the built dependencies of
# this key: prefix/ with include/ and lib/, and emcache/, emscripten's own cache) and exports the
# EM_* and NODE_* variables that every emcc, emcmake and node call of those scripts needs.
#
# Everything comes from Debian: the libraries from the source packages of the versions
# installed here for the native build, emscripten (3.1.6) and its prebuilt system libraries from
# its package. The key names those versions and the recipe's version, so a machine that
# built them once reuses them; another version builds a new directory beside the old.
#
#   VR360_WEB_DEPS_CACHE  the folder of the keyed builds (default $XDG_CACHE_HOME/vr360-web-deps,
#                         or ~/.cache/vr360-web-deps)

web_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The libraries built for wasm: each as the source package of the -dev package that the native
# build installs (runtime.list), so both builds use the same versions.
WEB_DEPS_SOURCES=(libsdl2-dev libsdl2-mixer-dev libfreetype-dev zlib1g-dev libpng-dev libturbojpeg0-dev libzip-dev)
# The version of build-web-deps.sh's recipe: raised when a change there changes what it builds.
WEB_DEPS_RECIPE=1
# The header-only libraries, copied from their -dev packages.
WEB_DEPS_HEADERS=(nlohmann-json3-dev libglm-dev libfast-float-dev)

# "source version" of an installed package, or nothing when it is not installed.
web_source_of() {
  dpkg-query -W -f='${source:Package} ${source:Version}' "$1" 2>/dev/null || true
}

web_deps_key() {
  {
    for pkg in "${WEB_DEPS_SOURCES[@]}" "${WEB_DEPS_HEADERS[@]}" emscripten; do
      echo "$pkg $(web_source_of "$pkg")"
    done
    echo "recipe $WEB_DEPS_RECIPE"
  } | sha256sum | cut -c1-16
}

WEB_DEPS_CACHE="${VR360_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vr360-web-deps}"
WEB_DEPS_KEY="$(web_deps_key)"
WEB_DEPS_DIR="$WEB_DEPS_CACHE/$WEB_DEPS_KEY"

# emscripten's cache is a copy of the package's prebuilt one in the dependencies' folder, never
# the package's own or the user's. Debian's configuration keeps it frozen: nothing is built into
# it, so a build that would use one of emscripten's ports (which download their sources) stops
# with an error instead; the ports folder is a file, and emcc's downloads go to a proxy that is
# not there, so no port is ever fetched.
export EM_CACHE="$WEB_DEPS_DIR/emcache"
export EM_PORTS="$EM_CACHE/ports-disabled"
export EM_FROZEN_CACHE=1
# Node's built-in fetch (node 18 and later) makes emscripten's node runner try to fetch the .wasm
# by URL, and every CMake check run through the emulator then fails silently ("Cannot determine
# word size"); without it the runner reads the file.
WEB_NODE=(node)
if node --no-experimental-fetch -e '' 2> /dev/null; then
  WEB_NODE=(node --no-experimental-fetch)
fi
# emcc's JavaScript optimiser loads acorn, which Debian's node finds in /usr/share/nodejs by
# itself and a newer node from elsewhere does not.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Runs a command with emscripten's downloads sent nowhere (a port would be the only download).
web_offline() {
  http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 \
    HTTPS_PROXY=http://127.0.0.1:9 no_proxy= "$@"
}
