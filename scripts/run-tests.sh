#!/usr/bin/env bash
# Everything `make test` runs, in order: the main build and its test suite, the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer built by
# GCC and by clang, short fuzzing runs, and the browser game end to end. Every
# tree is under BUILD. Installs nothing: `make test` installed what this needs
# first (scripts/install-deps.sh test). Ends with one line per part, with its
# own count and time, then the totals. Exits non-zero on any failure.
# Usage: scripts/run-tests.sh [BUILD_DIR]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs=${JOBS:-$(nproc)}
status=0
summary=()
total_passed=0
total_failed=0
total_skipped=0

seconds_since() { echo $(($(date +%s) - $1)); }
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# part LABEL PASSED FAILED SKIPPED SECONDS [WHAT]: one line of the summary.
part() {
  local label=$1 passed=$2 failed=$3 skipped=$4 took=$5 what=${6:-}
  summary+=("$(printf '%-18s %5d passed %3d failed %3d skipped  %8s  %s' \
    "$label" "$passed" "$failed" "$skipped" "$(minutes "$took")" "$what")")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  [ "$failed" -eq 0 ] || status=1
}

# ctest_part DIR LABEL START: runs ctest in a built tree and adds its line.
# A test that did not run (skipped, or not built) is counted apart from those
# that passed.
ctest_part() {
  local dir=$1 label=$2 start=$3 log="$1/ctest.log"
  echo "== $label"
  (cd "$dir" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]} line total=0 fails=0 skipped
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$log" | tail -n 1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fails=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  fi
  # ctest counts a skipped test as passed and one not built as failed.
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log")
  # ctest exiting non-zero with no failed test counted (it could not start) is a failure too.
  [ "$rc" -eq 0 ] || [ "$fails" -gt 0 ] || fails=1
  part "$label" $((total - fails - skipped)) "$fails" "$skipped" "$(seconds_since "$start")" \
    "$total tests"
}

# The main build, as make test configured it (every part on, -Werror).
start=$(date +%s)
echo "== building the main suite"
if cmake --build "$build" -j "$jobs" > "$build/build.log" 2>&1; then
  ctest_part "$build" "main suite" "$start"
else
  tail -n 40 "$build/build.log"
  part "main suite" 0 1 0 "$(seconds_since "$start")" "did not build"
fi

# The sanitizer builds: the whole suite again, without the desktop window and
# the asset pack (both covered by the main build; the tests that read the pack
# read the main build's). Once with GCC, once with clang, whose UBSan also
# checks float-to-integer casts.
pack="$build/assets"
# Line tables are all a sanitizer's report needs; full debug information and
# -O2 made these builds take 40% longer to compile, and the tests no faster.
sanitizer_flags="-O1 -g1"
sanitizer_suite() {  # sanitizer_suite DIR LABEL [VAR=VALUE...] (the compilers)
  local dir=$1 label=$2 start
  shift 2
  start=$(date +%s)
  echo "== building the $label"
  mkdir -p "$dir"
  if env "$@" cmake -S "$root" -B "$dir" -DTG_SANITIZE=ON -DTG_DESKTOP=OFF -DTG_ASSETS=OFF \
       -DTG_BENCH=OFF -DTG_TESTS=ON -DTG_SERVER=ON -DTG_WERROR=ON -DTG_PACK_DIR="$pack" \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$sanitizer_flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$sanitizer_flags" \
       > "$dir/configure.log" 2>&1 \
     && cmake --build "$dir" -j "$jobs" > "$dir/build.log" 2>&1; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest_part "$dir" "$label" "$start"
  else
    tail -n 40 "$dir/configure.log" "$dir/build.log"
    echo "the $label did not build"
    part "$label" 0 1 0 "$(seconds_since "$start")" "did not build"
  fi
}
sanitizer_suite "$build/asan" "GCC sanitizers"
sanitizer_suite "$build/asan-clang" "clang sanitizers" CC=clang-14 CXX=clang++-14

# Short fuzzing runs: a target that finds a fault fails and keeps its input.
start=$(date +%s)
fuzz_log="$build/fuzz-run.log"
mkdir -p "$build"
TG_FUZZ_CMAKE_FLAGS=-DTG_WERROR=ON "$root/scripts/fuzz.sh" "$build" "${TG_FUZZ_SECONDS:-30}" 2>&1 |
  tee "$fuzz_log"
fuzz_rc=${PIPESTATUS[0]}
fuzz_ran=$(grep -c '^-- ' "$fuzz_log")
fuzz_found=$(grep -c '^== .* found a fault:' "$fuzz_log")
fuzz_failed=$fuzz_found
# A build or set-up failure ran no target at all: one failure, not zero.
[ "$fuzz_rc" -eq 0 ] || [ "$fuzz_failed" -gt 0 ] || fuzz_failed=1
part "fuzzers" $((fuzz_ran - fuzz_found)) "$fuzz_failed" 0 "$(seconds_since "$start")" \
  "$fuzz_ran targets, ${TG_FUZZ_SECONDS:-30} s each"

# The browser game in headless Chromium: built with emscripten, driven by
# touch through Playwright, and its pull compared with the headless runner's;
# two tabs on one save; the online boards against a real tillgrove-server.
start=$(date +%s)
web="$build/web"
browser_passed=0
browser_failed=0
browser_checks=0
browser_script() {  # browser_script NAME SCRIPT ARGS...
  local name=$1 script=$2 log="$web/$1-test.log"
  shift 2
  echo "== browser: $name"
  node "$root/tests/web/$script" "$@" 2>&1 | tee "$log"
  if [ "${PIPESTATUS[0]}" -eq 0 ]; then
    browser_passed=$((browser_passed + 1))
  else
    browser_failed=$((browser_failed + 1))
  fi
  browser_checks=$((browser_checks + $(grep -c '^ok ' "$log")))
}
echo "== browser build"
mkdir -p "$web"
if TG_WEB_CMAKE_FLAGS=-DTG_WERROR=ON "$root/scripts/build-web.sh" "$build" > "$web/build.log" 2>&1; then
  browser_script game browser_test.mjs --web "$web" --native "$build"
  browser_script tabs tabs_test.mjs --web "$web"
  browser_script leaderboard leaderboard_test.mjs --web "$web" --native "$build"
  # A full phone (the browser's real storage quota), twenty updates in a row,
  # and the site built twice to the same bytes.
  browser_script storage storage_test.mjs --web "$web"
  browser_script update update_test.mjs --web "$web"
  # The game by the keyboard alone and by a gamepad alone.
  browser_script input input_test.mjs --web "$web"
  echo "== browser: reproducible site"
  if /usr/bin/python3 "$root/tests/web/reproducible_site_test.py" --assets "$build/assets" \
       --program "$web" --icons "$web/icons"; then
    browser_passed=$((browser_passed + 1))
  else
    browser_failed=$((browser_failed + 1))
  fi
else
  tail -n 30 "$web/build.log"
  echo "the browser build failed"
  browser_failed=7
fi
part "browser tests" "$browser_passed" "$browser_failed" 0 "$(seconds_since "$start")" \
  "7 scripts, $browser_checks checks passed"

echo
echo "== summary: each part's time includes its build; ctest parts count test cases, the"
echo "   fuzzers their targets, the browser tests their scripts"
printf '%s\n' "${summary[@]}"
echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit $status
