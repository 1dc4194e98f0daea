#!/usr/bin/env bash
# Installs with apt-get whatever the build and the tests need that a fresh machine lacks.
#   scripts/install-deps.sh             # the Linux build and its suites
#   scripts/install-deps.sh --windows   # also the MinGW-w64 cross compiler and Wine
#   scripts/install-deps.sh --bazel     # also Bazel
#   scripts/install-deps.sh --peers     # also the frameworks and the timer of scripts/compare-peers.sh
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# python3-junitparser reads JUnit documents as CI servers do (for Debian's /usr/bin/python3).
packages=(cmake g++ libgtest-dev libbenchmark-dev libicu-dev python3 unicode-data jq libxml2-utils ncurses-bin
          ncurses-base ncurses-term clang libclang-rt-14-dev clang-format gdb python3-junitparser)
case "${1:-}" in
  # GoogleTest's sources (googletest) are compiled for the Windows target and by Bazel.
  --windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest) ;;
  --bazel) packages+=(bazel-bootstrap googletest) ;;
  --peers) packages+=(catch2 doctest-dev hyperfine) ;;
esac
for pkg in "${packages[@]}"; do
  have "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi
