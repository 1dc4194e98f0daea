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
// Which JUnit document `--format junit` writes: the one fixed to the letter
// (dashboard_projection_tests), or the one CI servers read (a project's own executable):
// every selected test a testcase, each failure with its text, real durations.
enum class JunitForm : std::uint8_t { Specified, Ci };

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
  JunitForm junit_form = JunitForm::Specified;  // by the command line's dialect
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

// What a run derives from its settings, each computed once as the run starts (derive_run),
// so that the sink's layout, the loops and every test's timing follow the same values.
struct RunDerived {
  std::size_t test_threads = 1;  // effective_test_threads: above 1, tests run in parallel
  bool color = false;            // color_enabled
  bool timed = false;            // measures_run_times
};

// Always: true; Never: false; Auto: capture is on and standard output is a terminal.
bool color_enabled(const RunSettings& settings);

// Whether the run times each test body: time reporting is on, or a CI JUnit document (the
// build farm's file, or --format junit in its CI form) shows durations regardless.
bool measures_run_times(const RunSettings& settings);

}  // namespace testrun::model
