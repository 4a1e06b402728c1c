#!/usr/bin/env bash
# install_deps_test.sh INSTALL_DEPS: on a simulated machine with no package at
# all, each group asks for what its target needs and nothing another target
# needs; on this machine, where make test has installed its group, nothing is
# left to install.
set -uo pipefail
deps=$1
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
: > "$empty/status"
failures=0

# group | packages it must ask for | packages it must not
cases=(
  "play|build-essential cmake libsdl2-dev libgles-dev libopenal-dev libstb-dev libvorbis-dev|chromium emscripten nodejs postgresql-15 xvfb clang-14 libgtest-dev libpq-dev"
  "web|emscripten nodejs brotli python3-fonttools|libsdl2-dev chromium postgresql-15 xvfb clang-14"
  "server|libpq-dev libsqlite3-dev|libsdl2-dev chromium emscripten xvfb postgresql-15"
  "fuzz|clang-14 libclang-rt-14-dev|libsdl2-dev chromium emscripten postgresql-15"
  "shots|libsdl2-dev xvfb xauth|chromium emscripten postgresql-15"
  "test|libsdl2-dev xvfb emscripten chromium postgresql-15 clang-14 libgtest-dev clang-format-14|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r group wanted unwanted <<<"$c"
  if ! list=$(TG_DPKG_ADMINDIR="$empty" "$deps" --list "$group"); then
    echo "FAIL: --list $group failed"
    failures=$((failures + 1))
    continue
  fi
  for p in $wanted; do
    grep -qx "$p" <<<"$list" || { echo "FAIL: $group does not install $p"; failures=$((failures + 1)); }
  done
  for p in $unwanted; do
    grep -qx "$p" <<<"$list" && { echo "FAIL: $group installs $p"; failures=$((failures + 1)); }
  done
  echo "$group asks for $(wc -l <<<"$list") packages"
done

TG_DPKG_ADMINDIR="$empty" "$deps" --list nosuchgroup > /dev/null 2>&1 &&
  { echo "FAIL: an unknown group is accepted"; failures=$((failures + 1)); }

left=$("$deps" --list test)
[ -z "$left" ] || { echo "FAIL: make test's packages are not all installed: $left"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "install-deps ok"
exit $((failures > 0))
