#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 300), or only those named in FUZZ_TARGETS. Inputs found along the way go to a scratch corpus; a crash leaves its
# input in fuzz/crashes/ and fails the run.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
TG_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" "$root/scripts/install-deps.sh"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DTG_FUZZ=ON -DTG_DESKTOP=OFF \
  -DTG_TESTS=OFF -DTG_BENCH=OFF -DTG_ASSETS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
asset_targets="image font sound model"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target save_reader_fuzz game_input_fuzz \
  $(for t in $asset_targets; do echo "${t}_fuzz"; done)

# The asset fuzzers' seeds are the generated pack's own files (the small ones,
# so each run gets many executions): the main build's pack, or one made here.
# fuzz/corpus/TARGET keeps only inputs that once found a fault.
pack=${TG_PACK:-$root/build/assets}
if [ ! -f "$pack/fonts/ui.ttf" ]; then
  pack_build="$build-pack"
  cmake -S "$root" -B "$pack_build" -DTG_DESKTOP=OFF -DTG_TESTS=OFF -DTG_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$pack_build.configure.log" 2>&1 \
    || { cat "$pack_build.configure.log"; exit 1; }
  cmake --build "$pack_build" -j "${JOBS:-$(nproc)}" --target assets
  pack="$pack_build/assets"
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
status=0
for target in ${FUZZ_TARGETS:-save_reader game_input $asset_targets}; do
  scratch=$(mktemp -d)
  corpora=()
  for dir in "$root/fuzz/corpus/$target" "$seeds/$target"; do
    [ -d "$dir" ] && corpora+=("$dir")
  done
  echo "== fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$root/fuzz/crashes/${target}-" \
      "$scratch" "${corpora[@]}" 2>"$scratch.log"; then
    status=1
    tail -n 60 "$scratch.log"
  fi
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec)|^#[0-9]+ +DONE" "$scratch.log" || true
  rm -rf "$scratch" "$scratch.log"
done
exit $status
