/*
 * Gives the events of a run and of a listing a default that writes nothing and succeeds, so a
 * concrete sink overrides only the events it shows.
 */
#include "testrun/reports/report_sink.hpp"

namespace testrun::reports {

platform::IoStatus ReportSink::begin_discovery() { return std::nullopt; }

platform::IoStatus ReportSink::report_discovered(const model::TestCase&, std::string_view) { return std::nullopt; }

platform::IoStatus ReportSink::end_discovery(const DiscoveryCounts&) { return std::nullopt; }

platform::IoStatus ReportSink::begin_run(std::uint64_t, std::optional<std::uint64_t>) { return std::nullopt; }

platform::IoStatus ReportSink::report_start(const model::TestCase&) { return std::nullopt; }

platform::IoStatus ReportSink::report_timeout(const model::TestCase&) { return std::nullopt; }

platform::IoStatus ReportSink::report_result(const model::CompletedTest&, const model::RunTally&) {
  return std::nullopt;
}

// Even a silent sink has to report the outcome: true when no test failed. An override replaces
// this result and must work it out itself, as the other sinks' end_run methods do.
platform::Expected<bool, platform::IoError> ReportSink::end_run(const model::RunTally& tally) {
  return tally.failed == 0;
}

platform::IoStatus ReportSink::report_merged_times(double, double) { return std::nullopt; }

}  // namespace testrun::reports
