#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into BUILD/fuzz and runs each for
# SECONDS (default 300), or only those named in FUZZ_TARGETS. Inputs found
# along the way go to a scratch corpus; a crash leaves its input in
# fuzz/crashes/ and fails the run. The asset fuzzers are seeded from the
# pack of the main build BUILD, which is built first when it has none.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-build}
case "$native" in /*) ;; *) native="$root/$native" ;; esac
seconds=${2:-300}
build="$native/fuzz"
jobs=${JOBS:-$(nproc)}
for tool in clang-14 clang++-14; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "error: $tool not found (scripts/install-deps.sh fuzz installs it)" >&2; exit 1; }
done
mkdir -p "$build"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DTG_FUZZ=ON -DTG_DESKTOP=OFF \
  -DTG_TESTS=OFF -DTG_BENCH=OFF -DTG_SERVER=OFF -DTG_ASSETS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${TG_FUZZ_CMAKE_FLAGS:-} > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
asset_targets="image font sound model"
cmake --build "$build" -j "$jobs" --target save_reader_fuzz game_input_fuzz submission_fuzz http_request_fuzz \
  $(for t in $asset_targets; do echo "${t}_fuzz"; done)

# The asset fuzzers' seeds are the generated pack's own files (the small ones,
# so each run gets many executions). fuzz/corpus/TARGET keeps only inputs
# that once found a fault.
pack="$native/assets"
if [ ! -f "$pack/fonts/ui.ttf" ]; then
  if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$native/configure.log" 2>&1 \
      || { cat "$native/configure.log"; exit 1; }
  fi
  cmake --build "$native" -j "$jobs" --target assets
fi
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
seed() {  # seed TARGET MAX_BYTES EXTENSION...
  local target=$1 max=$2
  shift 2
  mkdir -p "$seeds/$target"
  for ext in "$@"; do
    find "$pack" -name "*.$ext" -size -"$max"c -exec sh -c \
      'for f; do cp "$f" "$0/$(echo "${f#*/assets/}" | tr / _)"; done' "$seeds/$target" {} +
  done
}
seed image 16384 png jpg
seed font 1000000 ttf
seed sound 32768 ogg
seed model 80000 obj bai

mkdir -p "$root/fuzz/crashes"
# Undefined behaviour is a finding too: stop at the first report.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The targets run side by side, as many at a time as there are cores: each
# still gets its SECONDS.
fuzz_one() {  # fuzz_one TARGET LOG
  local target=$1 log=$2 scratch
  scratch=$(mktemp -d)
  local corpora=()
  for dir in "$root/fuzz/corpus/$target" "$seeds/$target"; do
    [ -d "$dir" ] && corpora+=("$dir")
  done
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$root/fuzz/crashes/${target}-" \
    "$scratch" "${corpora[@]}" 2>"$log"
  local rc=$?
  rm -rf "$scratch"
  return $rc
}
status=0
logs=$(mktemp -d)
trap 'rm -rf "$seeds" "$logs"' EXIT
targets=(${FUZZ_TARGETS:-save_reader game_input submission http_request $asset_targets})
at_once=${FUZZ_JOBS:-$(nproc)}
for ((first = 0; first < ${#targets[@]}; first += at_once)); do
  pids=()
  batch=("${targets[@]:first:at_once}")
  for target in "${batch[@]}"; do
    echo "== fuzzing $target for ${seconds}s"
    fuzz_one "$target" "$logs/$target.log" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    target=${batch[$i]}
    if ! wait "${pids[$i]}"; then
      status=1
      echo "== $target found a fault:"
      tail -n 60 "$logs/$target.log"
    fi
    echo "-- $target"
    grep -E "^stat::(number_of_executed_units|average_exec_per_sec)|^#[0-9]+ +DONE" "$logs/$target.log" || true
  done
done
exit $status
