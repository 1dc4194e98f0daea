#pragma once
// Builds the one sink of a run or of a listing from the output format.
#include <cstdint>
#include <memory>

#include "testrun/model/settings.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

// What the driver decides about a run's console sink.
struct RunSinkOptions {
  bool use_colour = false;       // color_enabled(settings)
  std::uint64_t name_width = 0;  // the longest benchmark name among the cases, 0 when none
  bool multithreaded = false;    // the run's thread count is above 1
};

// The sink of a run by `settings.format`: Pretty/Terse get the options and the time
// settings; Json gets only the terminal, Junit also the form `settings.junit_form` names. A null terminal means none
// could be opened: the sink then writes plain to standard output.
std::unique_ptr<ReportSink> make_run_sink(const model::RunSettings& settings,
                                          std::unique_ptr<terminal::Terminal> terminal, const RunSinkOptions& options);

// The sink of a listing: Pretty and Junit give a PrettySink, Terse a TerseSink, Json a
// JsonSink; never coloured. A null terminal means plain standard output.
std::unique_ptr<ReportSink> make_listing_sink(const model::RunSettings& settings,
                                              std::unique_ptr<terminal::Terminal> terminal);

}  // namespace testrun::reports
