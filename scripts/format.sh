#!/usr/bin/env bash
# The tree's C++ in the style of .clang-format:
#   scripts/format.sh           # rewrites the files that differ
#   scripts/format.sh --check   # lists them and fails instead
# The registered cases turn formatting off in their file: their test names sit at the lines
# and columns the executable reports (a test reads the file and proves it).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || scripts/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' | grep -v '^third_party/')
if [[ "${1:-}" == --check ]]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
