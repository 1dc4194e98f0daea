#!/usr/bin/env bash
# Writes tests/e2e/golden/ anew from what the executables of the default build print now,
# then shows how that differs from the committed files. Review the diff before committing:
# every changed byte is a change of what users and build servers read.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target e2e_tests
TESTRUN_UPDATE_GOLDEN=1 ctest --preset default -R '^Formats/GoldenReports\.' >/dev/null
git add -N tests/e2e/golden
git --no-pager diff --stat -- tests/e2e/golden
git --no-pager diff -- tests/e2e/golden
