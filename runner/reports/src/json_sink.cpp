/*
 * Reports a run or a listing as JSON, one object per line. Each event builds a JsonLine, whose
 * finish() yields the complete text, and emit() writes and flushes it. Finished tests take one of
 * two shapes, bench_line for measured verdicts and result_line for the others. The sink keeps no
 * results between events, so the totals come from the counts and the tally passed in.
 */
#include "testrun/reports/internal/json_sink.hpp"

#include <string>
#include <utility>
#include <variant>

#include "testrun/reports/internal/format.hpp"
#include "testrun/reports/internal/json_writer.hpp"

namespace testrun::reports {
namespace {

// Merges several lambdas into one callable, so that std::visit picks the one matching the
// verdict's type.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Keys come in a fixed order: type, name, event, then exec_time, stdout and finally message or
// reason where they apply. A passed test that took 4 ms and shows no output ends with "exec_time":
// 0.004.
std::string result_line(const model::CompletedTest& completed, bool show_output) {
  const bool passed = std::holds_alternative<model::Passed>(completed.verdict);
  // Every verdict other than passed or ignored counts as "failed" here, a timeout included; the
  // reason key below tells it apart.
  const char* event = passed ? "ok" : std::holds_alternative<model::Ignored>(completed.verdict) ? "ignored" : "failed";
  JsonLine line;
  line.text("type", "test").text("name", completed.test.name).text("event", event);
  if (completed.exec_time) line.decimal("exec_time", seconds_of(*completed.exec_time));
  // Output of a passed test appears only when show_output is set; for any other verdict it is
  // included whenever there is some.
  if (!completed.captured_output.empty() && (show_output || !passed)) {
    line.text("stdout", completed.captured_output);
  }
  // A lambda naming the exact type wins over the generic one, which catches the remaining verdicts
  // and adds no key. A plain failure therefore has neither message nor reason.
  std::visit(Overloaded{
                 [&](const model::FailedWithMessage& failed) { line.text("message", failed.message); },
                 [&](const model::TimedOut&) { line.text("reason", "time limit exceeded"); },
                 [&](const model::Ignored&) {
                   if (completed.test.ignore_message) line.text("message", *completed.test.ignore_message);
                 },
                 [](const auto&) {},
             },
             completed.verdict);
  return line.finish();
}

// The deviation is the full spread: samples from 90 to 110 give 20, not plus or minus 10. A
// throughput of 0 leaves its key out.
std::string bench_line(const model::CompletedTest& completed, const model::BenchSummary& summary) {
  JsonLine line;
  line.text("type", "bench")
      .text("name", completed.test.name)
      .decimal("median", summary.median)
      .decimal("deviation", summary.max - summary.min);
  if (summary.mb_s != 0) line.number("mib_per_second", summary.mb_s);
  return line.finish();
}

}  // namespace

JsonSink::JsonSink(std::unique_ptr<terminal::Terminal> terminal) : terminal_(std::move(terminal)) {}

// Expects a line that already ends in a line feed, as JsonLine::finish() gives it. Flushing every
// time lets a reader follow the run event by event.
platform::IoStatus JsonSink::emit(std::string line) {
  if (auto error = terminal_->write(line)) return error;
  return terminal_->flush();
}

platform::IoStatus JsonSink::begin_discovery() {
  return emit(JsonLine().text("type", "suite").text("event", "discovery").finish());
}

platform::IoStatus JsonSink::report_discovered(const model::TestCase& test, std::string_view kind) {
  // ignore_message is written even when the test has none, as an empty string, so each discovered
  // line carries the same keys.
  return emit(JsonLine()
                  .text("type", kind)
                  .text("event", "discovered")
                  .text("name", test.name)
                  .boolean("ignore", test.ignore)
                  .text("ignore_message", test.ignore_message.value_or(""))
                  .text("source_path", test.source_path)
                  .number("start_line", test.start_line)
                  .number("start_col", test.start_col)
                  .number("end_line", test.end_line)
                  .number("end_col", test.end_col)
                  .finish());
}

platform::IoStatus JsonSink::end_discovery(const DiscoveryCounts& counts) {
  // The total adds tests and benchmarks only; ignored is reported beside it and not added. With 3
  // tests, 1 benchmark and 2 ignored, the total is 4.
  return emit(JsonLine()
                  .text("type", "suite")
                  .text("event", "completed")
                  .number("tests", counts.tests)
                  .number("benchmarks", counts.benchmarks)
                  .number("total", counts.tests + counts.benchmarks)
                  .number("ignored", counts.ignored)
                  .finish());
}

platform::IoStatus JsonSink::begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.text("type", "suite").text("event", "started").number("test_count", test_count);
  // The key is absent when the run is not shuffled, which keeps a seed of 0 distinguishable from
  // no seed.
  if (shuffle_seed) line.number("shuffle_seed", *shuffle_seed);
  return emit(line.finish());
}

platform::IoStatus JsonSink::report_start(const model::TestCase& test) {
  return emit(JsonLine().text("type", "test").text("event", "started").text("name", test.name).finish());
}

platform::IoStatus JsonSink::report_timeout(const model::TestCase& test) {
  return emit(JsonLine().text("type", "test").text("event", "timeout").text("name", test.name).finish());
}

platform::IoStatus JsonSink::report_result(const model::CompletedTest& completed, const model::RunTally& tally) {
  // Measured verdicts must branch off here, since result_line would label them "failed".
  if (const auto* measured = std::get_if<model::Measured>(&completed.verdict)) {
    return emit(bench_line(completed, measured->summary));
  }
  return emit(result_line(completed, tally.show_output));
}

platform::Expected<bool, platform::IoError> JsonSink::end_run(const model::RunTally& tally) {
  const bool ok = tally.failed == 0;
  JsonLine line;
  line.text("type", "suite")
      .text("event", ok ? "ok" : "failed")
      .number("passed", tally.passed)
      .number("failed", tally.failed)
      .number("ignored", tally.ignored)
      .number("measured", tally.measured)
      .number("filtered_out", tally.filtered_out);
  if (tally.elapsed) line.decimal("exec_time", seconds_of(*tally.elapsed));
  // Failed tests are not an I/O error: they make the result false, while an error means that the
  // closing line could not be written.
  if (auto error = emit(line.finish())) return platform::Unexpected(std::move(*error));
  return ok;
}

platform::IoStatus JsonSink::report_merged_times(double total_seconds, double compilation_seconds) {
  return emit(JsonLine()
                  .text("type", "report")
                  .decimal("total_time", total_seconds)
                  .decimal("compilation_time", compilation_seconds)
                  .finish());
}

}  // namespace testrun::reports
