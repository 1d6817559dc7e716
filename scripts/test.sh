#!/usr/bin/env bash
# Builds everything and runs every test. Installs what is missing first
# (as root). Usage: scripts/test.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"

build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DWARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
