#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, when
# any is missing. A quick no-op when everything is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format-14
  googletest libgtest-dev libbenchmark-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libopenal-dev libstb-dev libvorbis-dev fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth
  emscripten nodejs npm chromium
  brotli python3-fonttools optipng libjpeg-turbo-progs qrencode openssl
  # tillgrove-server and its tests
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev libssl-dev libicu-dev postgresql-15
  # the desktop's client of the pull server (online leaderboards)
  libcpp-httplib-dev
  # the installed game and its package
  dpkg-dev appstream desktop-file-utils lintian
)
if [ "${TG_EXTRA_PACKAGES:-}" != "" ]; then
  # shellcheck disable=SC2206
  packages+=(${TG_EXTRA_PACKAGES})
fi

missing=()
for p in "${packages[@]}"; do
  # NodeSource's nodejs brings its own npm, and conflicts with Debian's.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
