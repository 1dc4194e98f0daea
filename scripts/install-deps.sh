#!/usr/bin/env bash
# Installs with apt-get whatever the build and the tests need that a fresh machine lacks.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# bazel-bootstrap (command `bazel`) and googletest (GoogleTest's sources, which the Bazel
# build compiles) are for `scripts/test.sh bazel`.
for pkg in cmake g++ libgtest-dev libbenchmark-dev libicu-dev python3 unicode-data jq libxml2-utils ncurses-bin ncurses-base ncurses-term clang libclang-rt-14-dev bazel-bootstrap googletest; do
  have "$pkg" || need+=("$pkg")
done
# With --peers also the frameworks and the timer that only scripts/compare-peers.sh uses.
if [[ "${1:-}" == "--peers" ]]; then
  for pkg in catch2 doctest-dev hyperfine; do
    have "$pkg" || need+=("$pkg")
  done
fi
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi
