#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vr360 needs.
# Idempotent and non-interactive: packages already present are left alone.
# Runs as root, or through sudo when not root.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config git
  # platform: window, input, GL, audio
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # math, data formats, network
  libglm-dev nlohmann-json3-dev libzip-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  # images, text, icons
  libturbojpeg0-dev libpng-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-material-design-icons-iconfont
  # CJK glyphs (kana, kanji) for Japanese titles and log lines, the smallest CJK font
  fonts-wqy-microhei
  # video
  libmpv-dev ffmpeg
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
)

# benchmark peers: the tools bench/run measures vr360 against, side by side on the same input
# (the package's own service start is left to the system's policy; bench/run starts nginx itself,
# on loopback only)
BENCH_PEERS=(nginx jq libjpeg-turbo-progs curl)
PACKAGES+=("${BENCH_PEERS[@]}")

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
