#pragma once
// The run's whole configuration, built once from the command line and the environment.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/model/build_farm.hpp"

namespace testrun::model {

enum class IgnoredMode : std::uint8_t { Exclude, Include, Only };
enum class ColorChoice : std::uint8_t { Auto, Always, Never };
enum class ReportFormat : std::uint8_t { Pretty, Terse, Json, Junit };

struct TimeLimit {
  std::chrono::nanoseconds warn_time{};
  std::chrono::nanoseconds critical_time{};
  friend bool operator==(const TimeLimit&, const TimeLimit&) = default;
};

struct TimeLimits {
  bool fail_on_excess = false;
  TimeLimit unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeLimit integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeLimit documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  friend bool operator==(const TimeLimits&, const TimeLimits&) = default;
};

struct RunSettings {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip_patterns;
  IgnoredMode ignored_mode = IgnoredMode::Exclude;
  bool exclude_should_panic = false;
  bool force_run_in_process = false;
  bool run_tests = true;
  bool run_benchmarks = false;
  std::optional<std::filesystem::path> log_file;
  bool no_capture = false;
  ColorChoice color = ColorChoice::Auto;
  ReportFormat format = ReportFormat::Pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> test_threads;  // never 0
  std::optional<TimeLimits> time_limits;
  bool fail_fast = false;
  bool show_output = false;
  // Set by a build farm's environment, never by the command line: this process's share of
  // a sharded suite, and a file that gets the run's JUnit document besides the chosen format.
  std::optional<Shard> shard;
  std::optional<std::filesystem::path> junit_file;
  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

// test_threads, else TESTRUN_THREADS (re-read on every call; a malformed value panics),
// else the processors this process may run on, else 1.
std::size_t effective_test_threads(const RunSettings& settings);

// Always: true; Never: false; Auto: capture is on and standard output is a terminal.
bool color_enabled(const RunSettings& settings);

// Whether a switch variable (TESTRUN_NOCAPTURE, TESTRUN_SHUFFLE) is on: set to anything but
// exactly "0". Unset or not valid UTF-8 is off.
bool env_switch_on(const char* variable);

// The thresholds of one category from its variable, "WARN_TIME,CRITICAL_TIME" in whole
// milliseconds, or fallback when the variable is unset. Panics when the value is malformed.
TimeLimit time_limit_from_env(const char* variable, TimeLimit fallback);

// TimeLimits read from TESTRUN_TIME_UNIT, TESTRUN_TIME_INTEGRATION and TESTRUN_TIME_DOCTEST,
// in that order, each falling back to its default. Panics on the first malformed value.
TimeLimits time_limits_from_env(bool fail_on_excess);

// TESTRUN_SHUFFLE_SEED as an unsigned 64-bit number; nothing when unset. Panics when malformed.
std::optional<std::uint64_t> shuffle_seed_from_env();

// The stack size TESTRUN_MIN_STACK gives: an unsigned decimal (optional leading "+", no
// overflow of 64 bits) in bytes; 2 MiB for anything else, unset included.
std::size_t parse_min_stack(std::optional<std::string_view> value);

// The worker stack size, read from TESTRUN_MIN_STACK at the first call and kept for the
// rest of the process.
std::size_t worker_stack_size();

}  // namespace testrun::model
