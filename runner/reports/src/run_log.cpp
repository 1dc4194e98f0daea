/*
 * Formats the plain text lines of a log and writes them to an output file. A result line holds the
 * verdict, the test name and, if one was measured, the time; a listing line holds the kind
 * followed by the name. Building a line and writing it are separate functions, so the text can be
 * had without a file.
 */
#include "testrun/reports/run_log.hpp"

#include <type_traits>
#include <variant>

#include "testrun/reports/internal/format.hpp"

namespace testrun::reports {
namespace {

std::string verdict_text(const model::CompletedTest& completed) {
  return std::visit(
      [&](const auto& verdict) -> std::string {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          return "ok";
        } else if constexpr (std::is_same_v<V, model::Failed>) {
          return "failed";
        } else if constexpr (std::is_same_v<V, model::FailedWithMessage>) {
          return "failed: " + verdict.message;
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          const auto& message = completed.test.ignore_message;
          return message ? "ignored: " + *message : std::string("ignored");
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          return bench_text(verdict.summary);
        } else {
          // A new verdict type stops the build here until it gets a text of its own.
          static_assert(std::is_same_v<V, model::TimedOut>);
          return "failed (time limit exceeded)";
        }
      },
      completed.verdict);
}

}  // namespace

// For a passed test "a" that took 700 ms the line is "ok a <0.700s>"; without a measured time it
// ends after the name.
std::string run_log_line(const model::CompletedTest& completed) {
  std::string line = verdict_text(completed) + " " + completed.test.name;
  if (completed.exec_time) line += " <" + format_test_time(*completed.exec_time) + ">";
  return line + "\n";
}

std::string listing_log_line(const model::TestCase& test, std::string_view kind) {
  // The kind is copied into a string first because a string_view cannot be joined with +.
  std::string line(kind);
  return line + " " + test.name + "\n";
}

platform::IoStatus write_run_log_line(const platform::OutputFile& log, const model::CompletedTest& completed) {
  return log.write(run_log_line(completed));
}

platform::IoStatus write_listing_log_line(const platform::OutputFile& log, const model::TestCase& test,
                                          std::string_view kind) {
  return log.write(listing_log_line(test, kind));
}

}  // namespace testrun::reports
