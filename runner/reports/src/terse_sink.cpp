/*
 * Prints one character per plain test and breaks the line with a progress count. Three fields
 * carry the state between results: total_ comes from begin_run, results_written_ counts what has
 * been reported, and column_ counts the characters on the open line. Failures and benchmarks need
 * text of their own, so they leave the dotted line and take a whole one. begin_run has to come
 * first for the progress count to show the right total.
 */
#include "testrun/reports/internal/terse_sink.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "console_output.hpp"
#include "testrun/reports/internal/format.hpp"

namespace testrun::reports {

using console::ConsoleOutput;

namespace {

// A full line holds this many result characters before the progress text.
constexpr std::uint64_t LINE_WIDTH = 88;

}  // namespace

TerseSink::TerseSink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options)
    : ConsoleSink(std::move(terminal), std::move(options)) {}

platform::IoStatus TerseSink::begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  // Stored before the header is written; write_progress and the single-test check in end_run both
  // depend on it.
  total_ = test_count;
  return ConsoleSink::begin_run(test_count, shuffle_seed);
}

platform::IoStatus TerseSink::report_start(const model::TestCase& test) {
  // Only benchmarks get a line of their own; plain tests are one character each.
  if (options().multithreaded || test.name_fill != model::NameFill::Right) return std::nullopt;
  return ConsoleOutput(terminal(), options().use_colour).plain(console::name_prefix(test, options().name_width));
}

platform::IoStatus TerseSink::write_progress() {
  const std::string text = " " + std::to_string(results_written_) + "/" + std::to_string(total_) + "\n";
  if (auto error = ConsoleOutput(terminal(), options().use_colour).plain(text)) return error;
  // Reset only after the text is out, because the line break in it is what starts the new line.
  column_ = 0;
  return std::nullopt;
}

platform::IoStatus TerseSink::write_short_result(std::string_view character, std::uint32_t colour) {
  if (auto error = ConsoleOutput(terminal(), options().use_colour).coloured(character, colour)) return error;
  // The counters move only after a successful write, so they match what the terminal accepted.
  ++results_written_;
  ++column_;
  // Fires when column_ reaches 87, since 87 % 88 == 87. A line thus has 87 characters followed by
  // text such as " 87/100", and write_progress sets the column back to zero.
  if (column_ % LINE_WIDTH == LINE_WIDTH - 1) return write_progress();
  return std::nullopt;
}

platform::IoStatus TerseSink::report_result(const model::CompletedTest& completed, const model::RunTally&) {
  ConsoleOutput out(terminal(), options().use_colour);
  return std::visit(
      [&](const auto& verdict) -> platform::IoStatus {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          return write_short_result(".", terminal::GREEN);
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          return write_short_result("i", terminal::YELLOW);
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          // In a parallel run report_start wrote nothing, so the name is added here to form a
          // complete line.
          if (options().multithreaded) {
            if (auto error = out.plain(console::name_prefix(completed.test, options().name_width))) return error;
          }
          if (auto error = out.coloured("bench", terminal::CYAN)) return error;
          return out.plain(": " + bench_text(verdict.summary) + "\n");
        } else {
          // Failed, FailedWithMessage, TimedOut: a line of its own.
          if (column_ != 0) {
            if (auto error = write_progress()) return error;
          }
          // Counted after the progress text, which covers earlier results only. column_ stays at
          // zero because the failure ends with its own line break.
          ++results_written_;
          if (auto error = out.plain(completed.test.name + " --- ")) return error;
          if (auto error = out.coloured("FAILED", terminal::RED)) return error;
          return out.plain("\n");
        }
      },
      completed.verdict);
}

platform::Expected<bool, platform::IoError> TerseSink::end_run(const model::RunTally& tally) {
  ConsoleOutput out(terminal(), options().use_colour);
  if (tally.show_output) {
    if (auto error = console::write_section(out, "successes", tally.successes)) return platform::Unexpected(*error);
  }
  // Timed-out tests get no section here; the summary counts them.
  if (tally.failed != 0) {
    // Written for any failed run, so one with only timed-out tests shows the section's titles
    // without names.
    if (auto error = console::write_section(out, "failures", tally.failures)) return platform::Unexpected(*error);
  }
  if (auto error = console::write_summary(out, tally)) return platform::Unexpected(*error);
  // The size check comes before front(), which must not be called on an empty list. total_ limits
  // this line to runs of a single test, not to runs that merely ignored one.
  if (total_ == 1 && tally.ignores.size() == 1 && tally.ignores.front().test.ignore_message) {
    const auto& test = tally.ignores.front().test;
    if (auto error = out.plain("test: " + test.name + ", ignore_message: " + *test.ignore_message + "\n\n")) {
      return platform::Unexpected(*error);
    }
  }
  return tally.failed == 0;
}

}  // namespace testrun::reports
