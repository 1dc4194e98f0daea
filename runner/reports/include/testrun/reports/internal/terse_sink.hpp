#pragma once
// The one-character-per-test console report: "." for a pass, "i" for an ignored test, a
// line of its own for each failure, progress after every 87 results.
#include <memory>

#include "testrun/reports/internal/console_options.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

class TerseSink final : public ReportSink {
public:
  // The sink owns its terminal (never null) and flushes it after every piece it writes.
  TerseSink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options);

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
  platform::IoStatus write_short_result(std::string_view character, std::uint32_t colour);
  platform::IoStatus write_progress();

  std::unique_ptr<terminal::Terminal> terminal_;
  ConsoleOptions options_;
  std::uint64_t results_written_ = 0;
  std::uint64_t column_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace testrun::reports
