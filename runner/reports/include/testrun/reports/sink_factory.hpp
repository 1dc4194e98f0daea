#pragma once
// Builds the one sink of a run or of a listing from the output format.
#include <cstdint>
#include <memory>

#include "testrun/model/settings.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

// What the driver decides about a run's console sink.
// The sink of a run by `settings.format`: Pretty/Terse get the options and the time
// settings; Json gets only the terminal, Junit also the form `settings.junit_form` names. A null terminal means none
// could be opened: the sink then writes plain to standard output.
// The colour and the thread count come from what the run derived from the settings, once;
// name_width is the longest benchmark name among the cases, 0 when none.
std::unique_ptr<ReportSink> make_run_sink(const model::RunSettings& settings, const model::RunDerived& derived,
                                          std::uint64_t name_width, std::unique_ptr<terminal::Terminal> terminal);

// The sink of a listing: Pretty and Junit give a PrettySink, Terse a TerseSink, Json a
// JsonSink; never coloured. A null terminal means plain standard output.
std::unique_ptr<ReportSink> make_listing_sink(const model::RunSettings& settings,
                                              std::unique_ptr<terminal::Terminal> terminal);

}  // namespace testrun::reports
