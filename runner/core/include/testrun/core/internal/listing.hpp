#pragma once
// --list: the selected cases in registry order, through the sink of the output format and,
// when a log file is named, one line per case in the log.
#include <memory>
#include <span>

#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/platform/io_error.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::core {

// Writes the listing to the terminal (null: plain standard output). The first failed write,
// on the terminal or in the log, stops the listing and is returned. Never runs a body,
// starts a thread or reads the thread count.
platform::IoStatus list_cases(const model::RunSettings& settings, std::span<const model::TestCase> cases,
                              std::unique_ptr<terminal::Terminal> terminal);

// As above, through the given sink instead of the one the format chooses.
platform::IoStatus list_cases(const model::RunSettings& settings, std::span<const model::TestCase> cases,
                              reports::ReportSink& sink);

}  // namespace testrun::core
