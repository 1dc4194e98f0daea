#pragma once
// The records every part of the runner passes around: a registered test, the outcome of
// running it, and the driver's tally of a run.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "testrun/platform/byte_buffer.hpp"

namespace testrun {
class Bencher;
}  // namespace testrun

namespace testrun::model {

struct TimeLimits;
struct TimeLimit;

// Whether console sinks fill the name with spaces up to the name column.
enum class NameFill : std::uint8_t { None, Right };

enum class TestCategory : std::uint8_t { Unit, Integration, Documentation, Unspecified };

struct NoPanic {
  friend bool operator==(const NoPanic&, const NoPanic&) = default;
};
struct MustPanic {
  friend bool operator==(const MustPanic&, const MustPanic&) = default;
};
// The panic value must be a text containing `expected`.
struct MustPanicWith {
  std::string expected;
  friend bool operator==(const MustPanicWith&, const MustPanicWith&) = default;
};
using PanicExpectation = std::variant<NoPanic, MustPanic, MustPanicWith>;

// A plain test returns nothing on success, or a failure text (treated like a panic with
// that text).
using TestFn = std::function<std::optional<std::string>()>;
using BenchFn = std::function<void(Bencher&)>;

struct PlainTest {
  TestFn run;
};
struct Benchmark {
  BenchFn run;
};
using TestBody = std::variant<PlainTest, Benchmark>;

struct TestCase {
  std::string name;
  NameFill name_fill = NameFill::None;
  bool ignore = false;
  std::optional<std::string> ignore_message;
  std::string source_path;
  std::uint64_t start_line = 0;
  std::uint64_t start_col = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_col = 0;
  PanicExpectation panic_expectation = NoPanic{};
  bool compile_fail = false;
  bool no_run = false;
  TestCategory category = TestCategory::Unspecified;
  TestBody body = PlainTest{};
};

// Sequence number of a selected case, assigned before any shuffle; never printed.
using TestId = std::uint64_t;

// Statistics of one benchmark's samples, in nanoseconds per iteration.
struct BenchSummary {
  double sum = 0;
  double min = 0;
  double max = 0;
  double mean = 0;
  double median = 0;
  double var = 0;
  double std_dev = 0;
  double std_dev_pct = 0;
  double median_abs_dev = 0;
  double median_abs_dev_pct = 0;
  double quartile_1 = 0;
  double quartile_2 = 0;
  double quartile_3 = 0;
  double iqr = 0;
  std::uint64_t mb_s = 0;  // throughput in MB/s; 0 means none
};

struct Passed {};
struct Failed {};
struct FailedWithMessage {
  std::string message;
};
// Not run (marked ignored, or not selected to run), or stopped by the body itself with
// testrun::skip, whose reason is then the test's ignore_message.
struct Ignored {
  bool skipped_by_body = false;
  // The body's reason, on its way from the thread that ran the body to the record, which
  // takes it when the test is joined.
  std::optional<std::string> reason = std::nullopt;
};
struct Measured {
  BenchSummary summary;
};
struct TimedOut {};
using TestVerdict = std::variant<Passed, Failed, FailedWithMessage, Ignored, Measured, TimedOut>;

// Whether the verdict counts as a failed test: Failed, FailedWithMessage or TimedOut.
bool is_failure(const TestVerdict& verdict);

using Duration = std::chrono::nanoseconds;

// The panic that failed a test: its message, and where it was raised as
// "{file}:{line}:{column}" (empty when unknown).
struct PanicNote {
  std::string message;
  std::string location;
};

struct CompletedTest {
  TestId id = 0;
  TestCase test;
  TestVerdict verdict;
  std::optional<Duration> exec_time;     // present only when test times are reported
  platform::ByteBuffer captured_output;  // bytes, possibly not valid UTF-8
  // How long the body ran, whenever the run times bodies (measures_run_times): the CI JUnit
  // document shows it even when exec_time, which time reporting shows, is absent.
  std::optional<Duration> run_time = std::nullopt;
  // A failed test's panic, for the reports that show the failure itself.
  std::optional<PanicNote> panic = std::nullopt;
};

struct TestOutput {
  TestCase test;
  platform::ByteBuffer output;
};

struct RunTally {
  std::uint64_t total = 0;
  std::uint64_t passed = 0;
  std::uint64_t failed = 0;
  std::uint64_t ignored = 0;
  std::uint64_t filtered_out = 0;
  std::uint64_t measured = 0;
  std::optional<Duration> elapsed;
  std::vector<TestOutput> failures;
  std::vector<TestOutput> successes;
  std::vector<TestOutput> ignores;
  std::vector<TestOutput> time_failures;
  bool show_output = false;
};

// passed + failed + ignored + measured.
std::uint64_t current_count(const RunTally& tally);

// "should panic", "compile fail", "compile", or nothing (always nothing for ignored tests).
std::optional<std::string_view> mode_text(const TestCase& test);

// The warn/critical pair of the test's category under the given time settings
// (60 s / 120 s for Unspecified, and the defaults when no settings are given).
TimeLimit thresholds(const TestCase& test, const std::optional<TimeLimits>& limits);

}  // namespace testrun::model
