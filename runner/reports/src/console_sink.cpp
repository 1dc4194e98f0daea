/*
 * Implements the events that need no format of their own, by passing a line built in
 * console_output to the sink's terminal. Every call makes a short-lived, non-batching
 * ConsoleOutput, so the line is written and flushed before the call returns and nothing gathered
 * can be lost with the temporary.
 */
#include "testrun/reports/internal/console_sink.hpp"

#include <utility>

#include "console_output.hpp"

namespace testrun::reports {

using console::ConsoleOutput;

// Takes ownership of the terminal, which must not be null: the methods below dereference it
// unchecked.
ConsoleSink::ConsoleSink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options)
    : terminal_(std::move(terminal)), options_(std::move(options)) {}

platform::IoStatus ConsoleSink::report_discovered(const model::TestCase& test, std::string_view kind) {
  return ConsoleOutput(*terminal_, false).plain(console::listing_line(test, kind));
}

platform::IoStatus ConsoleSink::begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  return ConsoleOutput(*terminal_, options_.use_colour).plain(console::run_header(test_count, shuffle_seed));
}

platform::IoStatus ConsoleSink::report_timeout(const model::TestCase& test) {
  return ConsoleOutput(*terminal_, options_.use_colour).plain(console::timeout_line(test));
}

platform::IoStatus ConsoleSink::report_merged_times(double total_seconds, double compilation_seconds) {
  return ConsoleOutput(*terminal_, options_.use_colour)
      .plain(console::merged_times_line(total_seconds, compilation_seconds));
}

}  // namespace testrun::reports
