#pragma once
// The run itself: the sink and the tally, the tests in their start order on up to the
// thread count of workers, the report events in a fixed order.
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"
#include "testrun/reports/report_sink.hpp"

namespace testrun::core {

// What a run reads of time; replaceable so tests need not wait a minute.
struct DriverOptions {
  // How long a test runs in a parallel run before it gets its one warning.
  std::chrono::nanoseconds warning_limit = std::chrono::seconds(60);
  // The monotonic clock of run times and warning deadlines.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// One run with the sink the format selects, writing to standard output: true when no test
// failed, or the I/O error that stopped the run.
platform::Expected<bool, platform::IoError> run_console(const model::RunSettings& settings,
                                                        std::vector<model::TestCase> cases);

// The same run with a given sink and clock (steps from the tally on).
platform::Expected<bool, platform::IoError> run_console(const model::RunSettings& settings,
                                                        std::vector<model::TestCase> cases, reports::ReportSink& sink,
                                                        const DriverOptions& options);

// Whether a run of this process stopped while worker threads still ran (fail-fast, or an
// I/O error): their results may still be sent, so the process must end without returning
// from main.
bool workers_outlive_runs();

// The width of the name column: the longest Benchmark name in characters, 0 when none.
std::uint64_t name_column_width(std::span<const model::TestCase> cases);

}  // namespace testrun::core
