#!/usr/bin/env bash
# Builds dashboard_projection_tests and runs it; arguments go to the executable.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target dashboard_projection_tests
exec build/default/crates/app/dashboard_projection_tests "$@"
