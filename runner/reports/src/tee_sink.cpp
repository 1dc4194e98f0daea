/*
 * Passes report calls on to two sinks, so that one run can produce two reports. Calls that return
 * an IoStatus are wrapped in a lambda and given to the helper both. end_run is written out by hand
 * because it returns a bool or an error instead of a plain status.
 */
#include "testrun/reports/tee_sink.hpp"

#include <utility>

namespace testrun::reports {

// The tee takes ownership of both sinks. end_run uses them without a null check, so neither may be
// null.
TeeSink::TeeSink(std::unique_ptr<ReportSink> first, std::unique_ptr<ReportSink> second)
    : first_(std::move(first)), second_(std::move(second)) {}

platform::IoStatus TeeSink::begin_discovery() {
  return both([](ReportSink& sink) { return sink.begin_discovery(); });
}

platform::IoStatus TeeSink::report_discovered(const model::TestCase& test, std::string_view kind) {
  return both([&](ReportSink& sink) { return sink.report_discovered(test, kind); });
}

platform::IoStatus TeeSink::end_discovery(const DiscoveryCounts& counts) {
  return both([&](ReportSink& sink) { return sink.end_discovery(counts); });
}

platform::IoStatus TeeSink::begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  return both([&](ReportSink& sink) { return sink.begin_run(test_count, shuffle_seed); });
}

platform::IoStatus TeeSink::report_start(const model::TestCase& test) {
  return both([&](ReportSink& sink) { return sink.report_start(test); });
}

platform::IoStatus TeeSink::report_timeout(const model::TestCase& test) {
  return both([&](ReportSink& sink) { return sink.report_timeout(test); });
}

platform::IoStatus TeeSink::report_result(const model::CompletedTest& completed, const model::RunTally& tally) {
  return both([&](ReportSink& sink) { return sink.report_result(completed, tally); });
}

platform::Expected<bool, platform::IoError> TeeSink::end_run(const model::RunTally& tally) {
  auto first = first_->end_run(tally);
  // An error from the first sink ends the call before the second is asked to finish. When both
  // succeed, the answer of the first is returned.
  if (!first) return first;
  auto second = second_->end_run(tally);
  if (!second) return platform::Unexpected<platform::IoError>(std::move(second.error()));
  return first;
}

platform::IoStatus TeeSink::report_merged_times(double total_seconds, double compilation_seconds) {
  return both([&](ReportSink& sink) { return sink.report_merged_times(total_seconds, compilation_seconds); });
}

}  // namespace testrun::reports
