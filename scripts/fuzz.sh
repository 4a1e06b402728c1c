#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 300). Inputs found along the way go to a scratch corpus; a crash leaves its
# input in fuzz/crashes/ and fails the run.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
TG_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" "$root/scripts/install-deps.sh"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DTG_FUZZ=ON -DTG_DESKTOP=OFF \
  -DTG_TESTS=OFF -DTG_BENCH=OFF -DTG_ASSETS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target save_reader_fuzz game_input_fuzz
mkdir -p "$root/fuzz/crashes"
status=0
for target in save_reader game_input; do
  scratch=$(mktemp -d)
  echo "== fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$root/fuzz/crashes/${target}-" \
      "$scratch" "$root/fuzz/corpus/$target" 2>"$scratch.log"; then
    status=1
    tail -n 60 "$scratch.log"
  fi
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec)|^#[0-9]+ +DONE" "$scratch.log" || true
  rm -rf "$scratch" "$scratch.log"
done
exit $status
