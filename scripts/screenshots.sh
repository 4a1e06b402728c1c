#!/usr/bin/env bash
# Photographs the game for the README: the scripted tour of the desktop
# window test, replayed under Xvfb, with the main menu, the shop, the pull at
# the green light and the result board written to docs/screenshots/.
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs/screenshots"
mkdir -p "$out"
storage=$(mktemp -d)
trap 'rm -rf "$storage"' EXIT
ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tillgrove" --assets "$build/assets" --storage "$storage" --old-storage "$storage/old" \
  --script "$root/tests/desktop/window_tour.script" \
  --screenshot "$out/menu.png" --at-frame 19 \
  --screenshot "$out/shop.png" --at-frame 140 \
  --screenshot "$out/pull.png" --at-frame 632 \
  --screenshot "$out/result.png" --at-frame 1570 > /dev/null
echo "wrote $out/menu.png, shop.png, pull.png and result.png"
