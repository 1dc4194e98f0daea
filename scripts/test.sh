#!/usr/bin/env bash
# Builds everything with the given preset (default: default) and runs the whole suite:
#   scripts/test.sh            # Linux
#   scripts/test.sh asan       # Linux under AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/test.sh windows    # Windows, cross-built with MinGW-w64, every suite under Wine
#   scripts/test.sh bazel      # the Bazel build of the same sources
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
case "$preset" in
  windows) scripts/install-deps.sh --windows ;;
  bazel) scripts/install-deps.sh --bazel ;;
  *) scripts/install-deps.sh ;;
esac
if [[ "$preset" == bazel ]]; then
  # The Bazel build of the same sources (offline: see README.md). Its output root and
  # server live under build/bazel, out of the tree and of the developer's own Bazel cache.
  bazel=(bazel --output_user_root="$PWD/build/bazel")
  # On CI nothing may outlive the run, Bazel's server included.
  if [[ -n "${CI:-}" ]]; then trap '"${bazel[@]}" shutdown' EXIT; fi
  "${bazel[@]}" test //...
  # The two builds must compile the same sources: CMake's view (its Linux and, where the
  # cross compiler is installed, its Windows configuration) against Bazel's.
  cmake --preset default >/dev/null
  cmake_builds=(build/default)
  if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    cmake --preset windows >/dev/null
    cmake_builds+=(build/windows)
  elif [[ -n "${CI:-}" ]]; then
    echo "CI compares the Windows sources too: the MinGW-w64 cross compiler is missing" >&2
    exit 1
  fi
  python3 scripts/check_builds_agree.py "${cmake_builds[@]}" -- "${bazel[@]}"
  exit
fi
if [[ "$preset" == windows ]]; then
  # The Windows executables must say what the Linux ones say: the parity test runs both.
  cmake --preset default >/dev/null
  cmake --build --preset default --target dashboard_projection_tests runner_fixture_tests junit_ci_fixture_tests
  # The Wine prefix and its server come up before the build, whose test discovery runs the
  # executables as they are linked and would otherwise wait for the prefix to be made.
  cmake/wine-run.sh cmd.exe /c exit
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
