#pragma once
// The lines of the run log: one per finished test (written by the driver before the sink
// sees the result) and one per listed test (written by the listing).
#include <string>
#include <string_view>

#include "testrun/model/test_case.hpp"
#include "testrun/platform/io_error.hpp"
#include "testrun/platform/output_file.hpp"

namespace testrun::reports {

// "{verdict text} {name}[ <{time}>]\n", for example "ok a <0.004s>\n" or
// "failed: boom b\n".
std::string run_log_line(const model::CompletedTest& completed);

// "{kind} {name}\n", kind being "test" or "benchmark".
std::string listing_log_line(const model::TestCase& test, std::string_view kind);

// Appends the finished test's line to the log.
platform::IoStatus write_run_log_line(const platform::OutputFile& log, const model::CompletedTest& completed);

// Appends the listed test's line to the log.
platform::IoStatus write_listing_log_line(const platform::OutputFile& log, const model::TestCase& test,
                                          std::string_view kind);

}  // namespace testrun::reports
