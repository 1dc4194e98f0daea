#pragma once
// The verbose console report: one line per test ("test {name} ... ok"), the failures
// sections and the summary. The default format.
#include <memory>
#include <string>

#include "testrun/reports/internal/console_options.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

class PrettySink final : public ReportSink {
public:
  // The sink owns its terminal (never null) and flushes it after every piece it writes.
  PrettySink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options);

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
  std::unique_ptr<terminal::Terminal> terminal_;
  ConsoleOptions options_;
  // Where each result line is gathered; kept from line to line.
  std::string line_;
};

}  // namespace testrun::reports
