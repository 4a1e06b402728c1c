#!/usr/bin/env bash
# Builds the browser game into BUILD/web/: the asset pack first, by the
# native build BUILD (the generator runs on this machine), then the program:
# this project configured by Debian's emscripten; then the site in
# BUILD/web/site/ (what a static host serves).
# Usage: scripts/build-web.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-build}
case "$native" in /*) ;; *) native="$root/$native" ;; esac
web="$native/web"
jobs=${JOBS:-$(nproc)}

for tool in emcmake emcc; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool not found; install Debian's emscripten (scripts/install-deps.sh web)" >&2
    exit 1
  fi
done
# Debian's emscripten finds its JavaScript optimizer's modules here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Only the generator and the pack are built there: a tree made by make play
# or make test is used as it is.
mkdir -p "$native"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$native/configure.log" 2>&1 \
    || { cat "$native/configure.log"; exit 1; }
fi
cmake --build "$native" -j "$jobs" --target assets tillgrove-assetgen
if [ ! -d "$native/assets" ]; then
  echo "error: no asset pack at $native/assets" >&2
  exit 1
fi

# stb is headers only: the browser build takes the native build's.
stb=$(sed -n 's/^TG_STB_INCLUDE_DIR:PATH=//p' "$native/CMakeCache.txt")
mkdir -p "$web"
emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release "-DTG_STB_INCLUDE_DIR=$stb" \
  ${TG_WEB_CMAKE_FLAGS:-} \
  > "$web/configure.log" 2>&1 || { cat "$web/configure.log"; exit 1; }
cmake --build "$web" -j "$jobs" --target tillgrove

# The site a static host serves: the program, the pack in two parts, the
# page, its service worker and manifest, each with Brotli and gzip copies.
"$native/tools/assetgen/tillgrove-assetgen" --app-icons "$web/icons" >/dev/null
# Debian's Python, which has Debian's fontTools, before any other on PATH.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" "$root/platforms/web/pack_site.py" --assets "$native/assets" --program "$web" \
  --icons "$web/icons" --out "$web/site" --jobs "$jobs"
