#!/usr/bin/env bash
# Measures the build cost of a test file on our runner and on GoogleTest, Catch2 and
# doctest: compile time and object size of a 200-test and a 1-test file, link time and
# executable size. Our package is built (Release, library only) and installed under the
# build folder first, so the figures are what a consumer of the install sees.
#
#   scripts/compare-compile.sh            # 5 runs each
#   RUNS=9 scripts/compare-compile.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --peers
build="${BUILD_DIR:-build/compile}"
cmake -S . -B "$build" -DTESTRUN_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$PWD/$build/prefix" >/dev/null
cmake --build "$build" -j2
cmake --install "$build" >/dev/null
python3 bench/compile_time.py --prefix "$build/prefix" --runs "${RUNS:-5}" --out "$build/compile-time.md"
