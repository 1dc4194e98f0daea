#!/usr/bin/env bash
# Builds everything with the given preset (default: default) and runs the whole suite;
# `scripts/test.sh bazel` does the same with the Bazel build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
if [[ "$preset" == bazel ]]; then
  # The Bazel build of the same sources (offline: see README.md). Its output root and
  # server live under build/bazel, out of the tree and of the developer's own Bazel cache.
  bazel=(bazel --output_user_root="$PWD/build/bazel")
  # On CI nothing may outlive the run, Bazel's server included.
  if [[ -n "${CI:-}" ]]; then trap '"${bazel[@]}" shutdown' EXIT; fi
  "${bazel[@]}" test //...
  exit
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
