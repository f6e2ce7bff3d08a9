#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vr360 needs.
# Idempotent and non-interactive: packages already present are left alone.
# Runs as root, or through sudo when not root.
#
# The packages come from two lists next to this script:
#   packages/runtime.list  what the programs contain when they run (libraries, fonts, icons);
#                          the licence page credits exactly these
#   packages/build.list    what only builds, tests or measures them
#   --list                 prints every package this script installs, one a line, and stops
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# The first word of every line that is not blank or a comment.
read_list() {
  sed -e 's/#.*//' "$1" | awk 'NF { print $1 }'
}

mapfile -t RUNTIME_PACKAGES < <(read_list "$here/packages/runtime.list")
mapfile -t BUILD_PACKAGES < <(read_list "$here/packages/build.list")
PACKAGES=("${RUNTIME_PACKAGES[@]}" "${BUILD_PACKAGES[@]}")
if [ ${#RUNTIME_PACKAGES[@]} -eq 0 ] || [ ${#BUILD_PACKAGES[@]} -eq 0 ]; then
  echo "install-deps: a package list in $here/packages is missing or empty" >&2
  exit 1
fi

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

# A package counts as present when an installed one provides it (npm inside another
# distribution's nodejs): installing the real one would remove that.
provided="$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | awk '$1 == "ii" { $1 = ""; print }' |
  tr ',' '\n' | awk '{ print $1 }' | sort -u)"
missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' &&
     ! grep -qxF "$pkg" <<< "$provided"; then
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
