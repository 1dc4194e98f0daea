#pragma once
// One run reported twice: to the sink of the chosen format and to a second one (the JUnit
// document a build farm collects, say).
#include <memory>

#include "testrun/reports/report_sink.hpp"

namespace testrun::reports {

class TeeSink final : public ReportSink {
public:
  // Every event goes to first, then to second; the first error stops the event.
  TeeSink(std::unique_ptr<ReportSink> first, std::unique_ptr<ReportSink> second);

  platform::IoStatus begin_discovery() override;
  platform::IoStatus report_discovered(const model::TestCase& test, std::string_view kind) override;
  platform::IoStatus end_discovery(const DiscoveryCounts& counts) override;
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  platform::IoStatus report_start(const model::TestCase& test) override;
  platform::IoStatus report_timeout(const model::TestCase& test) override;
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally) override;
  // The first sink's answer, once both have ended.
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override;
  platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds) override;

private:
  template <class Event>
  platform::IoStatus both(Event&& event) {
    if (auto error = event(*first_)) return error;
    return event(*second_);
  }

  std::unique_ptr<ReportSink> first_;
  std::unique_ptr<ReportSink> second_;
};

}  // namespace testrun::reports
