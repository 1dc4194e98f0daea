#pragma once
// What the two console reports write alike: the listing lines, the run header, the
// long-running warning and the merged-times line, all through the terminal the sink owns.
// The pretty and terse sinks add their result lines and end-of-run sections.
#include <memory>

#include "testrun/reports/internal/console_options.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

class ConsoleSink : public ReportSink {
public:
  // "{name}: {kind}", never coloured.
  platform::IoStatus report_discovered(const model::TestCase& test, std::string_view kind) override;
  // "running {count} test(s)", with the shuffle seed when there is one.
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  // "test {name} has been running for over 60 seconds".
  platform::IoStatus report_timeout(const model::TestCase& test) override;
  platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds) override;

protected:
  // The sink owns its terminal (never null) and flushes it after every piece it writes.
  ConsoleSink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options);

  terminal::Terminal& terminal() { return *terminal_; }
  const ConsoleOptions& options() const { return options_; }

private:
  std::unique_ptr<terminal::Terminal> terminal_;
  ConsoleOptions options_;
};

}  // namespace testrun::reports
