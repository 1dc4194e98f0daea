// The per-test hot paths of the report sinks, the run-log line and output capture: what the
// driver pays for each finished test on top of running it. Sinks write to /dev/null through
// a plain terminal, so the figures include the write calls but no disk or terminal.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>

#include "testrun/checks/capture.hpp"
#include "testrun/core/internal/execution.hpp"
#include "testrun/core/internal/result_channel.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/platform/output_file.hpp"
#include "testrun/reports/internal/console_options.hpp"
#include "testrun/reports/internal/json_sink.hpp"
#include "testrun/reports/internal/junit_sink.hpp"
#include "testrun/reports/internal/pretty_sink.hpp"
#include "testrun/reports/internal/terse_sink.hpp"
#include "testrun/reports/run_log.hpp"
#include "testrun/terminal/terminal.hpp"

namespace {

int dev_null() {
  static const testrun::platform::OutputFile file = [] {
    auto opened = testrun::platform::OutputFile::create("/dev/null");
    return opened ? std::move(*opened) : testrun::platform::OutputFile();
  }();
  return file.descriptor();
}

std::unique_ptr<testrun::terminal::Terminal> null_terminal() {
  return std::make_unique<testrun::terminal::PlainTerminal>(dev_null());
}

testrun::model::CompletedTest passing_test() {
  testrun::model::CompletedTest completed;
  completed.test.name = "trivial_04217";
  completed.test.source_path = "bench/workloads/generated.cpp";
  completed.test.start_line = 4218;
  completed.test.start_col = 6;
  completed.test.end_line = 4218;
  completed.test.end_col = 19;
  completed.test.category = testrun::model::TestCategory::Integration;
  completed.verdict = testrun::model::Passed{};
  return completed;
}

void check(const testrun::platform::IoStatus& status, benchmark::State& state) {
  if (status) state.SkipWithError(status->describe().c_str());
}

// report_start + report_result of one passing test, as the driver calls them.
void console_result(benchmark::State& state, std::unique_ptr<testrun::reports::ReportSink> sink) {
  const testrun::model::CompletedTest completed = passing_test();
  const testrun::model::RunTally tally;
  check(sink->begin_run(1'000'000'000, std::nullopt), state);
  for (auto _ : state) {
    check(sink->report_start(completed.test), state);
    check(sink->report_result(completed, tally), state);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_pretty_result_multithreaded(benchmark::State& state) {
  testrun::reports::ConsoleOptions options;
  options.multithreaded = true;
  console_result(state, std::make_unique<testrun::reports::PrettySink>(null_terminal(), options));
}
void BM_pretty_result_sequential(benchmark::State& state) {
  console_result(state,
                 std::make_unique<testrun::reports::PrettySink>(null_terminal(), testrun::reports::ConsoleOptions{}));
}
void BM_terse_result(benchmark::State& state) {
  testrun::reports::ConsoleOptions options;
  options.multithreaded = true;
  console_result(state, std::make_unique<testrun::reports::TerseSink>(null_terminal(), options));
}
void BM_json_result(benchmark::State& state) {
  console_result(state, std::make_unique<testrun::reports::JsonSink>(null_terminal()));
}

// The JUnit sink keeps every result and writes the document at the end: per test, one
// stored copy plus its share of the document, measured over a whole run of range(0) tests.
void BM_junit_run(benchmark::State& state) {
  const testrun::model::CompletedTest completed = passing_test();
  const auto tests = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    testrun::reports::JunitSink sink(null_terminal());
    testrun::model::RunTally tally;
    check(sink.begin_run(tests, std::nullopt), state);
    for (std::uint64_t i = 0; i < tests; ++i) {
      check(sink.report_start(completed.test), state);
      check(sink.report_result(completed, tally), state);
    }
    tally.passed = tests;
    tally.total = tests;
    tally.elapsed = std::chrono::milliseconds(310);
    auto ended = sink.end_run(tally);
    if (!ended) state.SkipWithError(ended.error().describe().c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_run_log_line(benchmark::State& state) {
  const testrun::model::CompletedTest completed = passing_test();
  for (auto _ : state) {
    std::string line = testrun::reports::run_log_line(completed);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// One captured line through std::cout, as the print workload's tests write it.
void BM_captured_line(benchmark::State& state) {
  testrun::checks::install_capture_streams();
  auto buffer = std::make_shared<testrun::checks::CaptureBuffer>();
  auto previous = testrun::checks::set_output_capture(buffer);
  std::size_t lines = 0;
  for (auto _ : state) {
    std::cout << "output of print_00042\n";
    // A test prints one line; start afresh now and then so the buffer stays small.
    if (++lines % 1024 == 0) {
      state.PauseTiming();
      buffer = std::make_shared<testrun::checks::CaptureBuffer>();
      testrun::checks::set_output_capture(buffer);
      state.ResumeTiming();
    }
  }
  testrun::checks::set_output_capture(previous);
  state.SetItemsProcessed(state.iterations());
}

// One whole test on the calling thread, as a worker runs it: capture set up and torn down,
// body, verdict, captured bytes copied out, result sent (and received here). The difference
// between the two is what capturing one printed line adds to a test.
void execute(benchmark::State& state, testrun::model::TestFn body) {
  testrun::core::ResultReceiver receiver;
  const testrun::core::ResultSender sender = receiver.sender();
  testrun::model::CompletedTest prototype = passing_test();
  prototype.test.body = testrun::model::PlainTest{std::move(body)};
  for (auto _ : state) {
    testrun::core::execute_case({0, prototype.test, false, std::nullopt, sender});
    testrun::model::CompletedTest completed = receiver.recv();
    benchmark::DoNotOptimize(completed.captured_output.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_execute_case_trivial(benchmark::State& state) {
  execute(state, []() -> std::optional<std::string> {
    volatile int value = 1;
    if (value != 1) return std::string("unequal");
    return std::nullopt;
  });
}
void BM_execute_case_print(benchmark::State& state) {
  execute(state, []() -> std::optional<std::string> {
    std::cout << "output of print_00042\n";
    return std::nullopt;
  });
}

BENCHMARK(BM_pretty_result_multithreaded);
BENCHMARK(BM_pretty_result_sequential);
BENCHMARK(BM_terse_result);
BENCHMARK(BM_json_result);
BENCHMARK(BM_junit_run)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_run_log_line);
BENCHMARK(BM_captured_line);
BENCHMARK(BM_execute_case_trivial);
BENCHMARK(BM_execute_case_print);

}  // namespace
