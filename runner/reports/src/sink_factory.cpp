/*
 * Chooses and builds the sink for a test run or for a listing from the configured report format.
 * Both functions first make sure that there is a terminal, then hand its ownership to the sink.
 * Only run sinks receive console options derived from the settings.
 */
#include "testrun/reports/sink_factory.hpp"

#include <utility>

#include "testrun/platform/standard_streams.hpp"
#include "testrun/reports/internal/json_sink.hpp"
#include "testrun/reports/internal/junit_sink.hpp"
#include "testrun/reports/internal/pretty_sink.hpp"
#include "testrun/reports/internal/terse_sink.hpp"

namespace testrun::reports {
namespace {

// A null terminal is replaced by uncoloured standard output, so the sinks built here can use
// theirs without a check.
std::unique_ptr<terminal::Terminal> or_plain_stdout(std::unique_ptr<terminal::Terminal> terminal) {
  if (terminal) return terminal;
  return std::make_unique<terminal::PlainTerminal>(platform::standard_output);
}

}  // namespace

std::unique_ptr<ReportSink> make_run_sink(const model::RunSettings& settings, const model::RunDerived& derived,
                                          std::uint64_t name_width, std::unique_ptr<terminal::Terminal> terminal) {
  terminal = or_plain_stdout(std::move(terminal));
  // More than one thread makes the console sinks hold a test's name back until its result is
  // known.
  const ConsoleOptions console{derived.color, name_width, derived.test_threads > 1, settings.time_limits};
  switch (settings.format) {
    case model::ReportFormat::Terse:
      return std::make_unique<TerseSink>(std::move(terminal), console);
    case model::ReportFormat::Json:
      return std::make_unique<JsonSink>(std::move(terminal));
    case model::ReportFormat::Junit:
      return std::make_unique<JunitSink>(std::move(terminal), JunitOptions{settings.junit_form});
    case model::ReportFormat::Pretty:
      break;
  }
  // Pretty leaves the switch and ends here, so the function returns a sink on every path.
  return std::make_unique<PrettySink>(std::move(terminal), console);
}

std::unique_ptr<ReportSink> make_listing_sink(const model::RunSettings& settings,
                                              std::unique_ptr<terminal::Terminal> terminal) {
  terminal = or_plain_stdout(std::move(terminal));
  switch (settings.format) {
    case model::ReportFormat::Terse:
      return std::make_unique<TerseSink>(std::move(terminal), ConsoleOptions{});
    case model::ReportFormat::Json:
      return std::make_unique<JsonSink>(std::move(terminal));
    // JUnit has no listing form; its listing is the plain console one.
    case model::ReportFormat::Junit:
    case model::ReportFormat::Pretty:
      break;
  }
  // Default options are enough: a listing has no running tests whose names need a width, threads
  // or time limits.
  return std::make_unique<PrettySink>(std::move(terminal), ConsoleOptions{});
}

}  // namespace testrun::reports
