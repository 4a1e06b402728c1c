#!/usr/bin/env bash
# Photographs the game for the README: the scripted tour of the desktop
# window test, replayed under Xvfb at seven screen shapes (a window, a
# monitor, phones held sideways, a 4:3 window and a tablet), with the main
# menu, the shop, the pull at the green light and the result board of each,
# then the light tree, a slipping moment, the stop and the result board's
# chart, from a third tour the showroom and the gear panel, from a fourth a
# launch that bogs down (over the track and on its board) and the countdown
# with Swap Controls, and a ghost pull mid-run with its result board,
# written to
# docs/screenshots/ (the repository keeps the window's, the 844x390 phone's
# and the tablet's).
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs/screenshots"
mkdir -p "$out"
storage=$(mktemp -d)
trap 'rm -rf "$storage"' EXIT

# name, window size in pixels, pixels per point
shapes=(
  "window-1280x768 1280x768 1"
  "monitor-1920x1080 1920x1080 1"
  "phone-2400x1080 2400x1080 2.5"
  "phone-2532x1170 2532x1170 3"
  "window-1024x768 1024x768 1"
  "tablet-2732x2048 2732x2048 2"
  "phone-844x390 1688x780 2"
)
# tour SIZE DENSITY SCRIPT [GAME OPTIONS...] --screenshot FILE --at-frame N ...:
# one scripted run of the desktop window on a fresh storage directory.
tour() {
  local size=$1 density=$2 script=$3
  shift 3
  # A tour of the tests' folder by name, or a script made here by its path.
  local script_file="$root/tests/platforms/sdl/$script"
  case "$script" in /*) script_file=$script ;; esac
  rm -rf "$storage"/*
  ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 ${size}x24" \
    "$build/tillgrove" --assets "$build/assets" --storage "$storage" --old-storage "$storage/old" \
    --window "$size" --density "$density" --script "$script_file" "$@" > /dev/null
}

# A board pull to race, as the server sends one: Ada's quick pull on the
# track of seed 4242, played by the real game on the headless runner with the
# throttle up from the set-up on, its set-up and inputs as it submitted them.
board_pull() {
  printf '%s\n' "reply pullTicket T 4242" "frames 20" "tap @Shop" "frames 30" "tap @Tractors" \
    "frames 30" "tap @Hot Farm" "frames 60" "tap @action" "frames 60" "tap @Back" "frames 30" \
    "tap @Race" "frames 60" "tap @Quick Pull" "frames 1" "down @throttleTop" "frames 1500" \
    | "$build/tillgrove" --headless --script - | sed -n 's/^host submitPull //p' \
    | python3 -c '
import json, sys
s = json.loads(sys.stdin.read())
print(json.dumps({"pull": "0123456789abcdef0123456789abcdef", "name": "Ada", "board": 0, "event": 0,
                  "day": "2027-01-15", "today": True, "seed": 4242, "distance": s["distance"],
                  "beaten": 3, "setup": s["setup"], "inputs": s["inputs"]}, separators=(",", ":")))'
}
ghost_script="$storage.ghost_tour.script"
trap 'rm -rf "$storage" "$ghost_script"' EXIT
pull_json=$(board_pull)
[ -n "$pull_json" ] || { echo "error: no board pull from the headless runner" >&2; exit 1; }
python3 -c 'import sys; sys.stdout.write(open(sys.argv[1]).read().replace("GHOST_PULL", sys.argv[2]))' \
  "$root/tests/platforms/sdl/ghost_tour.script" "$pull_json" > "$ghost_script"

for shape in "${shapes[@]}"; do
  read -r name size density <<<"$shape"
  # SHAPES="window-1280x768 phone-844x390" takes only those.
  if [ -n "${SHAPES:-}" ] && [[ " $SHAPES " != *" $name "* ]]; then continue; fi
  tour "$size" "$density" window_tour.script \
    --screenshot "$out/menu-$name.png" --at-frame 19 \
    --screenshot "$out/shop-$name.png" --at-frame 140 \
    --screenshot "$out/pull-$name.png" --at-frame 632 \
    --screenshot "$out/result-$name.png" --at-frame 1570
  echo "wrote $out/{menu,shop,pull,result}-$name.png"

  # The pull's feedback: the countdown with the light tree and the cue to
  # hold the throttle up, the wheels slipping, and the result board with its
  # chart beside the best pull (two pulls).
  tour "$size" "$density" pull_tour.script --seed 1 \
    --screenshot "$out/slipping-$name.png" --at-frame 760 \
    --screenshot "$out/stop-$name.png" --at-frame 860 \
    --screenshot "$out/countdown-$name.png" --at-frame 2000 \
    --screenshot "$out/chart-$name.png" --at-frame 3250
  echo "wrote $out/{countdown,slipping,stop,chart}-$name.png"

  # The garage tour: the showroom's pedestal and the gear panel.
  tour "$size" "$density" garage_tour.script \
    --screenshot "$out/showroom-$name.png" --at-frame 146 \
    --screenshot "$out/gears-$name.png" --at-frame 420
  echo "wrote $out/{showroom,gears}-$name.png"

  # A ghost pull: Ada's pull beside the player's, mid-run, and its result board.
  tour "$size" "$density" "$ghost_script" \
    --screenshot "$out/ghost-$name.png" --at-frame 700 \
    --screenshot "$out/ghost-result-$name.png" --at-frame 2000
  echo "wrote $out/{ghost,ghost-result}-$name.png"
  # The launch: the throttle opened only at the green, the notice over the
  # track and on the result board; then the countdown with Swap Controls.
  tour "$size" "$density" launch_tour.script \
    --screenshot "$out/bogged-$name.png" --at-frame 720 \
    --screenshot "$out/bogged-board-$name.png" --at-frame 1250 \
    --screenshot "$out/swapped-$name.png" --at-frame 1620
  echo "wrote $out/{bogged,bogged-board,swapped}-$name.png"
done
