/*
 * Prints one readable line per test, followed by output sections and a summary. A line has two
 * halves, the name prefix and the verdict: report_start writes the first half and report_result
 * the second, except in a parallel run, where report_result writes both. The two methods must
 * therefore agree on options().multithreaded. Pieces of a line are gathered in line_ and leave
 * together when finish is called.
 */
#include "testrun/reports/internal/pretty_sink.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "console_output.hpp"
#include "testrun/reports/internal/format.hpp"

namespace testrun::reports {

using console::ConsoleOutput;

PrettySink::PrettySink(std::unique_ptr<terminal::Terminal> terminal, ConsoleOptions options)
    : ConsoleSink(std::move(terminal), std::move(options)) {}

platform::IoStatus PrettySink::end_discovery(const DiscoveryCounts& counts) {
  ConsoleOutput out(terminal(), false);
  // The blank line separates the totals from the listed names, so an empty listing starts directly
  // with "0 tests, 0 benchmarks".
  if (counts.tests != 0 || counts.benchmarks != 0) {
    if (auto error = out.plain("\n")) return error;
  }
  const std::string tests = counts.tests == 1 ? "1 test" : std::to_string(counts.tests) + " tests";
  const std::string benchmarks =
      counts.benchmarks == 1 ? "1 benchmark" : std::to_string(counts.benchmarks) + " benchmarks";
  return out.plain(tests + ", " + benchmarks + "\n");
}

platform::IoStatus PrettySink::report_start(const model::TestCase& test) {
  // In a parallel run the whole line is written when the result arrives, so that lines of
  // tests finishing in between do not interleave with it.
  if (options().multithreaded) return std::nullopt;
  // The line is left open, without a line break, and finish sends it now so that the name of the
  // running test is visible while it works.
  ConsoleOutput out(terminal(), options().use_colour, line_);
  console::append_name_prefix(out.gathered(), test, options().name_width);
  return out.finish();
}

namespace {

// Writes the verdict word alone; the time suffix and the line break are left to report_result.
platform::IoStatus write_verdict(ConsoleOutput& out, const model::CompletedTest& completed) {
  return std::visit(
      [&](const auto& verdict) -> platform::IoStatus {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          return out.coloured("ok", terminal::GREEN);
        } else if constexpr (std::is_same_v<V, model::Failed> || std::is_same_v<V, model::FailedWithMessage>) {
          return out.coloured("FAILED", terminal::RED);
        } else if constexpr (std::is_same_v<V, model::TimedOut>) {
          return out.coloured("FAILED (time limit exceeded)", terminal::RED);
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          const auto& message = completed.test.ignore_message;
          return out.coloured(message ? "ignored, " + *message : std::string("ignored"), terminal::YELLOW);
        } else {
          // A verdict type added later fails to compile here instead of being printed as a
          // benchmark.
          static_assert(std::is_same_v<V, model::Measured>);
          if (auto error = out.coloured("bench", terminal::CYAN)) return error;
          return out.plain(": " + bench_text(verdict.summary));
        }
      },
      completed.verdict);
}

}  // namespace

platform::IoStatus PrettySink::report_result(const model::CompletedTest& completed, const model::RunTally&) {
  // The pieces of one line go out in one write: nothing can happen between them.
  ConsoleOutput out(terminal(), options().use_colour, line_);
  // A single-threaded run already has the prefix on screen from report_start; writing it again
  // would double the name.
  if (options().multithreaded) console::append_name_prefix(out.gathered(), completed.test, options().name_width);
  if (auto error = write_verdict(out, completed)) return error;
  if (options().time_limits && completed.exec_time) {
    const std::string suffix = " <" + format_test_time(*completed.exec_time) + ">";
    const model::TimeLimit limit = model::thresholds(completed.test, options().time_limits);
    platform::IoStatus error;
    // The critical limit is tested first because a time that reaches it normally passes the
    // warning limit too and would otherwise stay yellow. Both comparisons include the limit
    // itself: with a warning at 500 ms, exactly 500 ms is yellow.
    if (*completed.exec_time >= limit.critical_time) {
      error = out.coloured(suffix, terminal::RED);
    } else if (*completed.exec_time >= limit.warn_time) {
      error = out.coloured(suffix, terminal::YELLOW);
    } else {
      error = out.plain(suffix);
    }
    if (error) return error;
  }
  if (auto error = out.plain("\n")) return error;
  return out.finish();
}

platform::Expected<bool, platform::IoError> PrettySink::end_run(const model::RunTally& tally) {
  ConsoleOutput out(terminal(), options().use_colour);
  if (tally.show_output) {
    if (auto error = console::write_section(out, "successes", tally.successes)) return platform::Unexpected(*error);
  }
  // Each list is checked on its own, so a run in which tests only timed out shows no empty
  // "failures" section. The summary below is written in either case.
  if (tally.failed != 0) {
    if (!tally.failures.empty()) {
      if (auto error = console::write_section(out, "failures", tally.failures)) return platform::Unexpected(*error);
    }
    if (!tally.time_failures.empty()) {
      if (auto error = console::write_section(out, "failures (time limit exceeded)", tally.time_failures)) {
        return platform::Unexpected(*error);
      }
    }
  }
  if (auto error = console::write_summary(out, tally)) return platform::Unexpected(*error);
  // False means that tests failed, which is a normal outcome; trouble with the terminal has
  // already returned as an error.
  return tally.failed == 0;
}

}  // namespace testrun::reports
