#pragma once
// The verbose console report: one line per test ("test {name} ... ok"), the failures
// sections and the summary. The default format.
#include <memory>

#include "reports/internal/console_options.hpp"
#include "reports/report_sink.hpp"
#include "reports/terminal.hpp"

namespace reports {

class PrettySink final : public ReportSink {
public:
  // The sink owns its terminal (never null) and flushes it after every piece it writes.
  PrettySink(std::unique_ptr<Terminal> terminal, ConsoleOptions options);

  platform::IoStatus begin_discovery() override;
  platform::IoStatus report_discovered(const runner::TestCase& test, std::string_view kind) override;
  platform::IoStatus end_discovery(const DiscoveryCounts& counts) override;
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  platform::IoStatus report_start(const runner::TestCase& test) override;
  platform::IoStatus report_timeout(const runner::TestCase& test) override;
  platform::IoStatus report_result(const runner::CompletedTest& completed, const runner::RunTally& tally) override;
  platform::Expected<bool, platform::IoError> end_run(const runner::RunTally& tally) override;
  platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds) override;

private:
  std::unique_ptr<Terminal> terminal_;
  ConsoleOptions options_;
};

}  // namespace reports
