#pragma once
// Everything the runner says about tests goes through one ReportSink. The listing and the
// run driver each create exactly one per invocation. Every operation returns the I/O error
// of the write or flush that failed (the rest of that operation is then not written).
//
// Output: every sink writes through a terminal object that it owns, taken by its
// constructor as `std::unique_ptr<Terminal>` (never null). Building sinks goes through
// sink_factory.hpp, which substitutes a PlainTerminal on standard output when no terminal
// could be opened. Tests hand in a recording terminal (test_support::RecordingTerminal).
#include <cstdint>
#include <optional>
#include <string_view>

#include "testrun/model/test_case.hpp"
#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"

namespace testrun::reports {

// Counted by the listing.
struct DiscoveryCounts {
  std::uint64_t tests = 0;
  std::uint64_t benchmarks = 0;
  std::uint64_t ignored = 0;
};

class ReportSink {
public:
  virtual ~ReportSink() = default;

  // Each operation's default is the one of a sink that has nothing to say then: success,
  // nothing written. A sink overrides only what it writes.

  // Listing: before the first listed test.
  virtual platform::IoStatus begin_discovery();
  // Listing: once per listed test in listing order; kind is "test" or "benchmark".
  // Arguments are not kept beyond the call.
  virtual platform::IoStatus report_discovered(const model::TestCase& test, std::string_view kind);
  // Listing: after the last listed test.
  virtual platform::IoStatus end_discovery(const DiscoveryCounts& counts);

  // Run: once, before any test starts; test_count is the number left after filtering.
  virtual platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed);
  // Run: when the test is handed to a worker.
  virtual platform::IoStatus report_start(const model::TestCase& test);
  // Run: when a test has been running longer than the warning limit.
  virtual platform::IoStatus report_timeout(const model::TestCase& test);
  // Run: once per finished test, in completion order; the tally does not count it yet.
  // A sink may copy what it needs to keep (the JUnit sink keeps results until end_run).
  virtual platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally);
  // Run: once, after the last result; true exactly when the failed counter is 0.
  virtual platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally);
  // Not called by this program's driver; kept for complete sinks.
  virtual platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds);
};

}  // namespace testrun::reports
