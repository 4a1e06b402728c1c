#!/usr/bin/env bash
# Everything `make test` runs, in order: the test suite of the main build, the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, short
# fuzzing runs, and the browser game end to end. Exits non-zero on any failure.
set -uo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
passed=0
failed=0
status=0

# Runs ctest in a build tree and adds its figures to the totals.
run_ctest() {
  local dir=$1 label=$2 log
  log=$(mktemp)
  echo "== $label"
  ( cd "$dir" && ctest --output-on-failure -j "$jobs" ) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total fails
    total=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
    fails=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
    passed=$((passed + total - fails))
    failed=$((failed + fails))
  fi
  rm -f "$log"
  [ "$rc" -eq 0 ] || status=1
}

run_ctest "$build" "test suite"

# The sanitizer builds: the whole suite again, without the desktop window and
# the asset pack (both covered by the main build; the damaged-file tests copy
# the main build's pack). Once with GCC, once with clang, whose UBSan also
# checks float-to-integer casts.
pack="$(cd "$build" && pwd)/assets"
# Line tables are all a sanitizer's report needs; full debug information and
# -O2 made these builds take 40% longer to compile, and the tests no faster.
sanitizer_flags="-O1 -g1"
sanitizer_suite() {  # sanitizer_suite DIR LABEL [VAR=VALUE...] (the compilers)
  local dir=$1 label=$2
  shift 2
  echo "== building the $label"
  if env "$@" cmake -S "$root" -B "$dir" -DTG_SANITIZE=ON -DTG_DESKTOP=OFF -DTG_ASSETS=OFF \
       -DTG_BENCH=OFF -DTG_PACK_DIR="$pack" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$sanitizer_flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$sanitizer_flags" \
       > "$dir.configure.log" 2>&1 \
     && cmake --build "$dir" -j "$jobs" > "$dir.build.log" 2>&1; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_ctest "$dir" "test suite under the $label"
  else
    tail -n 40 "$dir.configure.log" "$dir.build.log"
    echo "$label failed"
    status=1
    failed=$((failed + 1))
  fi
}
sanitizer_suite "$root/build-asan" "sanitizer build"
if [ "${TG_SKIP_CLANG_SANITIZE:-0}" != "1" ]; then
  TG_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" "$root/scripts/install-deps.sh"
  sanitizer_suite "$root/build-asan-clang" "clang sanitizer build" CC=clang-14 CXX=clang++-14
fi

# Short fuzzing runs: a crash fails the suite and keeps its input.
if [ "${TG_SKIP_FUZZ:-0}" != "1" ]; then
  if "$root/scripts/fuzz.sh" "${TG_FUZZ_SECONDS:-30}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
fi

# The browser game in headless Chromium: built with emscripten, driven by
# touch through Playwright, and its pull compared with the headless runner's.
if [ "${TG_SKIP_WEB:-0}" != "1" ]; then
  echo "== browser build and browser test"
  if "$root/scripts/build-web.sh" "$build" > "$root/build-web.build.log" 2>&1 \
     && { [ -d "$root/tests/web/node_modules/playwright-core" ] \
          || (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error); } \
     && node "$root/tests/web/browser_test.mjs" --web "$root/build-web" --native "$build"; then
    passed=$((passed + 1))
  else
    tail -n 30 "$root/build-web.build.log"
    failed=$((failed + 1))
    status=1
  fi
fi

# Two tabs on one save: the second is told and does not save until it takes over.
if [ "${TG_SKIP_WEB:-0}" != "1" ] && [ -f "$root/build-web/site/index.html" ]; then
  echo "== two browser tabs"
  if node "$root/tests/web/tabs_test.mjs" --web "$root/build-web"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
fi

# A full phone (the browser's real storage quota), twenty updates in a row,
# and the site built twice to the same bytes.
if [ "${TG_SKIP_WEB:-0}" != "1" ] && [ -f "$root/build-web/site/index.html" ]; then
  for web_test in storage_test.mjs update_test.mjs; do
    echo "== browser ${web_test%.mjs}"
    if node "$root/tests/web/$web_test" --web "$root/build-web"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      status=1
    fi
  done
  echo "== reproducible site"
  if /usr/bin/python3 "$root/tests/web/reproducible_site_test.py" --assets "$build/assets" \
       --program "$root/build-web" --icons "$root/build-web/icons"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
fi

# The browser game by the keyboard alone and by a gamepad alone.
if [ "${TG_SKIP_WEB:-0}" != "1" ] && [ -f "$root/build-web/site/index.html" ]; then
  echo "== browser keys and gamepad"
  if node "$root/tests/web/input_test.mjs" --web "$root/build-web"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
fi

# The online leaderboards in the browser against a real tillgrove-server, on
# the site the browser test built.
if [ "${TG_SKIP_WEB:-0}" != "1" ] && [ -x "$build/tillgrove-server" ]; then
  echo "== browser leaderboard test"
  if [ -f "$root/build-web/site/index.html" ] \
     && node "$root/tests/web/leaderboard_test.mjs" --web "$root/build-web" --native "$build"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
fi

echo "tests: $passed passed, $failed failed"
exit $status
