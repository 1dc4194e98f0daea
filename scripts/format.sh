#!/usr/bin/env bash
# The tree's C++ in the style of .clang-format:
#   scripts/format.sh           # rewrites the files that differ
#   scripts/format.sh --check   # lists them and fails instead
# Left alone: the registered cases, whose test names sit at the lines and columns the
# executable reports (a test reads the file and proves it), and the generated tables.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || scripts/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' | grep -vE '^third_party/|^crates/app/tests/dashboard_projection_tests\.cpp$')
if [[ "${1:-}" == --check ]]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
