#pragma once
// The one-character-per-test console report: "." for a pass, "i" for an ignored test, a
// line of its own for each failure, progress after every 87 results.
#include <memory>

#include "testrun/reports/internal/console_sink.hpp"

namespace testrun::reports {

class TerseSink final : public ConsoleSink {
public:
  TerseSink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options);

  // Also remembers the count, for the progress text.
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  // "test {name} ... " for a benchmark when one test runs at a time; nothing for a test.
  platform::IoStatus report_start(const model::TestCase& test) override;
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally) override;
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override;

private:
  platform::IoStatus write_short_result(std::string_view character, std::uint32_t colour);
  platform::IoStatus write_progress();

  std::uint64_t results_written_ = 0;
  std::uint64_t column_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace testrun::reports
