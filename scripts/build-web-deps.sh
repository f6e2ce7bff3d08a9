#!/usr/bin/env bash
# Builds the libraries of the browser build for wasm with Debian's emscripten: SDL2, SDL_mixer, FreeType,
# zlib, libpng, libjpeg-turbo (with its TurboJPEG API) and libzip, each from Debian's source
# package of the version installed for the native build, and copies the header-only
# nlohmann-json, glm and fast_float from their -dev packages. The result goes into a cache outside
# the clone, keyed by those versions (scripts/web-env.sh): a key that is built already is reused
# at once, so only a new machine or a new package version builds them (about 10 minutes with 5 jobs here,
# most of it SDL's configure checks, which run one at a time).
#
# The sources come through apt-get with a source list of this script's own (Debian's archive),
# with its own state and cache folders under the cache: the machine's apt configuration and
# package lists are left as they are. Nothing is fetched from anywhere else: emscripten's ports
# are disabled (web-env.sh), so a build that would use one fails.
#
#   bash scripts/build-web-deps.sh           builds (or finds) the key's dependencies, prints the folder
#   bash scripts/build-web-deps.sh --print   prints the folder the key would use, builds nothing
#   JOBS=N                                   parallel compile jobs (default: the cores)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=web-env.sh
source "$here/web-env.sh"
jobs="${JOBS:-$(nproc)}"

if [ "${1:-}" = "--print" ]; then
  echo "$WEB_DEPS_DIR"
  exit 0
fi
if [ -f "$WEB_DEPS_DIR/done" ]; then
  echo "build-web-deps: reusing $WEB_DEPS_DIR"
  exit 0
fi
# The web build's tools (packages/web.list) and the native build's libraries, whose versions
# the key names.
bash "$here/install-deps.sh" > /dev/null
missing=()
for pkg in $(sed -e 's/#.*//' "$here/packages/web.list"); do
  dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-web-deps: installing ${missing[*]}"
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The key was taken before the installs; a machine that lacked them takes it again.
WEB_DEPS_KEY="$(web_deps_key)"
WEB_DEPS_DIR="$WEB_DEPS_CACHE/$WEB_DEPS_KEY"
export EM_CACHE="$WEB_DEPS_DIR/emcache"
export EM_PORTS="$EM_CACHE/ports-disabled"
if [ -f "$WEB_DEPS_DIR/done" ]; then
  echo "build-web-deps: reusing $WEB_DEPS_DIR"
  exit 0
fi

# Built in place (the installed pkg-config and CMake files name their folder); the mark "done"
# comes last, so an interrupted build is never taken for a finished one but started again.
work="$WEB_DEPS_DIR"
rm -rf "$work"
mkdir -p "$work"
started=$SECONDS
prefix="$work/prefix"
mkdir -p "$prefix/include" "$prefix/lib"

# emscripten's cache (EM_CACHE, web-env.sh): the package's prebuilt system libraries (hard links
# where the file system allows), without its ports.
cp -al /usr/share/emscripten/cache "$EM_CACHE" 2> /dev/null || cp -a /usr/share/emscripten/cache "$EM_CACHE"
rm -rf "$EM_CACHE/ports" "$EM_CACHE/ports-builds"
: > "$EM_PORTS"

# The private apt: Debian's source archive of this release, own state and cache folders.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$apt_dir/sources.list" << EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
EOF
apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State="$apt_dir" -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir"
  -o Dir::Cache::Archives="$apt_dir/archives" -o Dir::State::status=/var/lib/dpkg/status
  -o APT::Sandbox::User=root)
echo "build-web-deps: reading Debian's source lists"
apt-get -qq "${apt_options[@]}" update

src="$work/src"
mkdir -p "$src"
# Unpacks the source package of an installed -dev package (Debian's patches applied) into
# $src/NAME and sets `unpacked` to that folder. The installed version when the archive still has
# it, else the archive's newest of the same source (a security update that replaced it); what
# was built is listed in versions.txt.
unpack() {
  local name version
  read -r name version <<< "$(web_source_of "$1")"
  if ! (cd "$src" && apt-get -qq "${apt_options[@]}" source --download-only "$name=$version" > /dev/null 2>&1); then
    echo "build-web-deps: $name $version is no longer in the archive; its newest version instead"
    (cd "$src" && apt-get -qq "${apt_options[@]}" source --download-only "$name" > /dev/null)
  fi
  local dsc
  dsc="$(cd "$src" && ls "${name}"_*.dsc | head -1)"
  echo "$1 ${dsc%.dsc}" >> "$work/sources.txt"
  # apt checked the files against the archive's signed lists; the .dsc's own signature needs the
  # maintainers' keyring, which is not installed.
  (cd "$src" && dpkg-source --no-check -x "$dsc" "$name" > /dev/null)
  unpacked="$src/$name"
}

common_flags="-O2 -pthread"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_C_FLAGS="$common_flags" -DCMAKE_CXX_FLAGS="$common_flags"
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(IFS=';'; echo "${WEB_NODE[*]}")" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -DZLIB_ROOT="$prefix" -DZLIB_INCLUDE_DIR="$prefix/include"
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a")
# emcmake cmake for one source folder; the build log stays in the work folder and is shown on failure.
cmake_build() {
  local name=$1 dir=$2
  shift 2
  echo "build-web-deps: $name"
  local log="$work/$name.log"
  {
    web_offline emcmake cmake -S "$dir" -B "$dir/build-wasm" -G Ninja "${cmake_common[@]}" "$@" &&
      web_offline cmake --build "$dir/build-wasm" -j"$jobs" && web_offline cmake --install "$dir/build-wasm"
  } > "$log" 2>&1 || { tail -40 "$log"; echo "build-web-deps: $name failed (log: $log)" >&2; exit 1; }
}

# zlib: its own configure (its CMake files fail on Debian's tarball).
unpack zlib1g-dev
echo "build-web-deps: zlib"
(cd "$unpacked" && CFLAGS="$common_flags" web_offline emconfigure ./configure --static --prefix="$prefix" &&
  web_offline emmake make -j"$jobs" libz.a && web_offline emmake make install) > "$work/zlib.log" 2>&1 ||
  { tail -40 "$work/zlib.log"; echo "build-web-deps: zlib failed" >&2; exit 1; }

unpack libpng-dev
cmake_build libpng "$unpacked" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_BUILD_ZLIB=OFF -DM_LIBRARY=
unpack libturbojpeg0-dev
cmake_build libjpeg-turbo "$unpacked" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
  -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
unpack libzip-dev
cmake_build libzip "$unpacked" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
  -DCMAKE_INSTALL_LIBDIR=lib
unpack libfreetype-dev
cmake_build freetype "$unpacked" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON -DCMAKE_INSTALL_LIBDIR=lib
# SDL2 through emcmake (emscripten's own SDL2 port cannot build 2.26 from local sources).
unpack libsdl2-dev
cmake_build sdl2 "$unpacked" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON \
  -DCMAKE_INSTALL_LIBDIR=lib
# SDL_mixer with the decoders it carries itself (WAV, Ogg Vorbis through stb_vorbis, MP3 through
# dr_mp3, FLAC through dr_flac), none loaded at run time.
unpack libsdl2-mixer-dev
cmake_build sdl2-mixer "$unpacked" -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3_MPG123=OFF -DCMAKE_INSTALL_LIBDIR=lib -DSDL2_DIR="$prefix/lib/cmake/SDL2"

# The header-only libraries as their -dev packages install them.
for dir in nlohmann glm fast_float; do
  cp -a "/usr/include/$dir" "$prefix/include/"
done

rm -rf "$src" "$apt_dir"
{
  echo "built $(date -u +%FT%TZ) in $((SECONDS - started)) s with $jobs jobs"
  for pkg in "${WEB_DEPS_SOURCES[@]}" "${WEB_DEPS_HEADERS[@]}" emscripten; do
    echo "$pkg $(web_source_of "$pkg")"
  done
} > "$work/versions.txt"
touch "$work/done"
echo "build-web-deps: built $WEB_DEPS_DIR in $((SECONDS - started)) s"
