#pragma once
// The verbose console report: one line per test ("test {name} ... ok"), the failures
// sections and the summary. The default format.
#include <memory>
#include <string>

#include "testrun/reports/internal/console_sink.hpp"

namespace testrun::reports {

class PrettySink final : public ConsoleSink {
public:
  PrettySink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options);

  // The counts line: "{n} tests, {m} benchmarks", after a blank line when any were listed.
  platform::IoStatus end_discovery(const DiscoveryCounts& counts) override;
  // "test {name} ... " when one test runs at a time; a parallel run writes it with the result.
  platform::IoStatus report_start(const model::TestCase& test) override;
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally) override;
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override;

private:
  // Where each result line is gathered; kept from line to line.
  std::string line_;
};

}  // namespace testrun::reports
