#pragma once
// Which cases a run or a listing covers, in which order a run starts them, and with which
// shuffle seed. Cases keep the order they are handed over in; the shuffle is the only
// reordering.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "testrun/core/internal/shuffle.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// What the driver needs to start a run.
struct RunPlan {
  std::uint64_t filtered_out = 0;             // cases handed in minus cases selected
  std::uint64_t selected_count = 0;           // tests and benchmarks; what begin_run announces
  std::optional<std::uint64_t> shuffle_seed;  // present when the run is shuffled
  std::vector<PlannedTest> tests;             // in start order
  std::vector<PlannedTest> benchmarks;        // only with run_benchmarks; in selection order
};

// Whether a filter or skip pattern matches a registered name: byte-wise equality with
// `exact`, else a contiguous substring (so the empty filter matches every name).
bool name_matches(std::string_view pattern, std::string_view name, bool exact);

// Filters, skip patterns, exclude_should_panic and the ignored mode, in that order; keeps
// the relative order and may clear `ignore` flags (Include, Only). Pure.
std::vector<model::TestCase> select_cases(const model::RunSettings& settings, std::span<const model::TestCase> cases);

// Selects, keeps this shard's share (the other shards' cases count as filtered out), turns
// benchmarks into plain tests unless benchmarks run, numbers the cases,
// sets their name fill, counts, settles the seed and puts the tests in start order. Reads
// the system clock only when a shuffle has no seed of its own (and panics when it reads
// before 1970).
RunPlan prepare_run(const model::RunSettings& settings, std::span<const model::TestCase> cases);
// The same, taking the owned cases: the selected ones are moved into the plan.
RunPlan prepare_run(const model::RunSettings& settings, std::vector<model::TestCase>&& cases);

// The shuffle seed for a time: nanoseconds since 1970-01-01 00:00:00 UTC, modulo 2^64.
// Panics with "Failed to get system time: ..." for a time before that instant.
std::uint64_t seed_from_time(std::chrono::system_clock::time_point now);

}  // namespace testrun::core
