#!/usr/bin/env bash
# Builds the synthetic workloads on our runner, GoogleTest, Catch2, doctest and the two
# floors, measures them over several alternating runs and prints one table of medians with
# the ratios to the thread-per-item floor and to each peer. The table is also written to
# comparison.md in the build folder.
#
#   scripts/compare-peers.sh              # everything, 5 runs
#   RUNS=9 scripts/compare-peers.sh       # more runs
#   ONLY=trivial,list scripts/compare-peers.sh
#   BUILD_DIR=build/mine scripts/compare-peers.sh   # another build tree (default build/perf)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --peers
build="${BUILD_DIR:-build/perf}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESTRUN_BUILD_BENCHMARKS=ON -DTESTRUN_BUILD_PEER_WORKLOADS=ON >/dev/null
targets=(dashboard_projection_tests empty_program measure_child)
for workload in trivial print sleep; do
  targets+=("workload_$workload" "threads_$workload" "loop_$workload"
            "gtest_$workload" "catch2_$workload" "doctest_$workload")
done
cmake --build "$build" --target "${targets[@]}" -j2
python3 bench/compare.py --bin "$build" --runs "${RUNS:-5}" --only "${ONLY:-trivial,print,sleep,list}" \
  --out "$build/comparison.md"

# A second opinion on the shortest case, where spawn noise matters most: hyperfine runs the
# listing and the empty program without a shell, with warm-up, many times.
if [[ ",${ONLY:-list}," == *,list,* ]] && command -v hyperfine >/dev/null; then
  {
    echo
    echo '### --list against the empty program (hyperfine)'
    echo
    echo '```text'
    hyperfine -N --warmup 20 --runs 300 --style basic \
      "$build/crates/app/dashboard_projection_tests --list" "$build/bench/empty_program" 2>/dev/null
    echo '```'
  } | tee -a "$build/comparison.md"
fi
