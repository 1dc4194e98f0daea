#pragma once
// The JSON event stream: one object per line for every sink operation, so that tools can
// follow a listing or a run as it happens. Keeps no state and never switches colours.
#include <memory>

#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

class JsonSink final : public ReportSink {
public:
  // The sink owns its terminal (never null). Every event is written with one write of the
  // complete line, then flushed, so lines never interleave or stay half-visible.
  explicit JsonSink(std::unique_ptr<terminal::Terminal> terminal);

  platform::IoStatus begin_discovery() override;
  platform::IoStatus report_discovered(const model::TestCase& test, std::string_view kind) override;
  platform::IoStatus end_discovery(const DiscoveryCounts& counts) override;
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  platform::IoStatus report_start(const model::TestCase& test) override;
  platform::IoStatus report_timeout(const model::TestCase& test) override;
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally) override;
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override;
  platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds) override;

private:
  platform::IoStatus emit(std::string line);

  std::unique_ptr<terminal::Terminal> terminal_;
};

}  // namespace testrun::reports
