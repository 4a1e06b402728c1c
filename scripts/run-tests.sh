#!/usr/bin/env bash
# Runs every test of a built tree; exits non-zero on any failure.
set -euo pipefail
build=${1:-build}
cd "$build"
ctest --output-on-failure -j "$(nproc)"
