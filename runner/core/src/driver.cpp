#include "testrun/core/driver.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "testrun/checks/failure_texts.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/core/exits.hpp"
#include "testrun/core/internal/execution.hpp"
#include "testrun/core/internal/result_channel.hpp"
#include "testrun/core/internal/selection.hpp"
#include "testrun/core/internal/worker_spawn.hpp"
#include "testrun/debug_text.hpp"
#include "testrun/model/environment.hpp"
#include "testrun/platform/io_error.hpp"
#include "testrun/platform/output_file.hpp"
#include "testrun/reports/junit_file_sink.hpp"
#include "testrun/reports/run_log.hpp"
#include "testrun/reports/sink_factory.hpp"
#include "testrun/reports/tee_sink.hpp"
#include "testrun/terminal/terminal.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::core {
namespace {

using Clock = std::chrono::steady_clock;
using RunResult = platform::Expected<bool, platform::IoError>;

platform::Unexpected<platform::IoError> io_failure(platform::IoError error) {
  return platform::Unexpected<platform::IoError>(std::move(error));
}

bool stops_fail_fast(const model::RunSettings& settings, const model::TestVerdict& verdict) {
  return settings.fail_fast && model::is_failure(verdict);
}

// One run as it goes from test to test: its settings and what it derived from them, its
// clock, the sink its events go to, the run log, the tally, the channel its results come
// back on, and how its cases start.
struct Run {
  Run(const model::RunSettings& run_settings, const model::RunDerived& derived, const DriverOptions& run_options,
      reports::ReportSink& run_sink)
      : settings(run_settings), options(run_options), sink(run_sink) {
    cases.derived = derived;
  }

  const model::RunSettings& settings;
  const DriverOptions& options;
  reports::ReportSink& sink;
  std::optional<platform::OutputFile> run_log;
  model::RunTally tally;
  // Workers that fail-fast leaves running may still deliver; their sends must not fail while
  // the process winds down, so the receiver then lives until the process ends.
  std::shared_ptr<ResultReceiver> receiver = std::make_shared<ResultReceiver>();
  RunContext cases{settings, !settings.run_tests, receiver->sender()};
};

// Run log line, then the sink, then the tally (the sink sees the tally before this result).
// What the tally keeps is moved out of `completed`.
platform::IoStatus record_result(Run& run, model::CompletedTest& completed) {
  model::RunTally& tally = run.tally;
  if (run.run_log) {
    if (auto error = reports::write_run_log_line(*run.run_log, completed)) return error;
  }
  if (auto error = run.sink.report_result(completed, tally)) return error;
  // Only what a section of the end may show is kept.
  const auto entry = [&] { return model::TestOutput{std::move(completed.test), std::move(completed.captured_output)}; };
  std::visit(
      [&](auto& verdict) {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          ++tally.passed;
          // Only the successes section reads these, and it is written only with show_output.
          if (tally.show_output) tally.successes.push_back(entry());
        } else if constexpr (std::is_same_v<V, model::Failed>) {
          ++tally.failed;
          tally.failures.push_back(entry());
        } else if constexpr (std::is_same_v<V, model::FailedWithMessage>) {
          ++tally.failed;
          model::TestOutput noted = entry();
          // Out of memory loses only the note: the failure is counted all the same.
          if (noted.output.append("note: ")) (void)noted.output.append(verdict.message);
          tally.failures.push_back(std::move(noted));
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          ++tally.ignored;
          tally.ignores.push_back(entry());
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          ++tally.measured;
        } else if constexpr (std::is_same_v<V, model::TimedOut>) {
          ++tally.failed;
          tally.time_failures.push_back(entry());
        }
      },
      completed.verdict);
  return std::nullopt;
}

// Starts one test the way `cases` says, waits for its result and records it. `failed_fast`
// tells whether fail-fast ends the run with this result.
platform::IoStatus run_in_turn(Run& run, const RunContext& cases, PlannedTest& planned, bool& failed_fast) {
  if (auto error = run.sink.report_start(planned.test)) return error;
  WorkerHandle worker = run_case(cases, planned.id, std::move(planned.test));
  model::CompletedTest completed = run.receiver->recv();
  join_worker(std::move(worker), completed);
  failed_fast = stops_fail_fast(run.settings, completed.verdict);
  return record_result(run, completed);
}

platform::IoStatus sequential_loop(Run& run, std::vector<PlannedTest>& pending) {
  for (auto& planned : pending) {
    bool stop = false;
    if (auto error = run_in_turn(run, run.cases, planned, stop)) return error;
    if (stop) break;
  }
  return std::nullopt;
}

// A test handed to a worker whose result has not been received yet. Its record stays with
// the worker's job until then, so a warning reads it there instead of from a copy.
struct RunningEntry {
  model::TestId id;
  WorkerHandle worker;
  Clock::time_point deadline;  // of its one warning
  bool warned = false;
};

// The earliest warning deadline still to come, if any.
std::optional<Clock::time_point> next_deadline(const std::vector<RunningEntry>& running) {
  std::optional<Clock::time_point> next;
  for (const RunningEntry& entry : running) {
    if (!entry.warned && (!next || entry.deadline < *next)) next = entry.deadline;
  }
  return next;
}

// Warns, in start order, of every running test whose deadline has come, once each.
platform::IoStatus report_timeouts(Run& run, std::vector<RunningEntry>& running, Clock::time_point now) {
  for (RunningEntry& entry : running) {
    if (entry.warned || entry.deadline > now) continue;
    entry.warned = true;
    if (auto error = run.sink.report_timeout(*entry.worker.test)) return error;
  }
  return std::nullopt;
}

// Joins the test's worker and records the result; `stop` tells whether fail-fast ends the
// run with it.
platform::IoStatus finish_test(Run& run, std::vector<RunningEntry>& running, model::CompletedTest& completed,
                               bool& stop) {
  const auto found =
      std::find_if(running.begin(), running.end(), [&](const RunningEntry& entry) { return entry.id == completed.id; });
  if (found == running.end()) testrun::panic("received a result for a test that is not running");
  WorkerHandle worker = std::move(found->worker);
  running.erase(found);
  join_worker(std::move(worker), completed);
  stop = stops_fail_fast(run.settings, completed.verdict);
  return record_result(run, completed);
}

// left_running: fail-fast cut the loop short while tests were still running.
platform::IoStatus parallel_loop(Run& run, std::vector<PlannedTest>& pending, std::size_t threads, bool& left_running) {
  const DriverOptions& options = run.options;
  // In start order; never more than `threads` entries.
  std::vector<RunningEntry> running;
  running.reserve(threads);
  std::size_t next = 0;
  bool stop = false;
  while (!running.empty() || next < pending.size()) {
    while (running.size() < threads && next < pending.size()) {
      PlannedTest& planned = pending[next++];
      const Clock::time_point deadline = options.now() + options.warning_limit;
      if (auto error = run.sink.report_start(planned.test)) return error;
      // A test that runs on this thread (no thread could be created) has already sent its
      // result when run_case returns; its entry is found all the same.
      running.push_back({planned.id, run_case(run.cases, planned.id, std::move(planned.test)), deadline});
    }

    // The next result, recorded where it was received (it is not moved on), with a warning
    // for each test whose deadline passes while the driver waits.
    platform::IoStatus error;
    for (;;) {
      const std::optional<Clock::time_point> deadline = next_deadline(running);
      if (!deadline) {
        model::CompletedTest completed = run.receiver->recv();
        error = finish_test(run, running, completed, stop);
        break;
      }
      std::optional<model::CompletedTest> completed = run.receiver->recv_timeout(*deadline - options.now());
      error = report_timeouts(run, running, options.now());
      if (error) break;
      if (completed) {
        error = finish_test(run, running, *completed, stop);
        break;
      }
    }
    if (error) return error;
    if (stop) {
      left_running = !running.empty();
      break;
    }
  }
  return std::nullopt;
}

std::atomic<bool> g_workers_outlive_runs{false};

// Receivers whose senders may still deliver after the run; never released.
void keep_until_exit(std::shared_ptr<ResultReceiver> receiver) {
  static std::mutex* mutex = new std::mutex;
  static auto* kept = new std::vector<std::shared_ptr<ResultReceiver>>;
  std::lock_guard<std::mutex> lock(*mutex);
  kept->push_back(std::move(receiver));
  g_workers_outlive_runs.store(true);
}

}  // namespace

bool workers_outlive_runs() { return g_workers_outlive_runs.load(); }

std::uint64_t name_column_width(std::span<const model::TestCase> cases) {
  std::uint64_t width = 0;
  for (const model::TestCase& test : cases) {
    if (std::holds_alternative<model::Benchmark>(test.body))
      width = std::max<std::uint64_t>(width, text::scalar_count(test.name));
  }
  return width;
}

namespace {

RunResult run_derived(const model::RunSettings& settings, const model::RunDerived& derived,
                      std::vector<model::TestCase> cases, reports::ReportSink& sink, const DriverOptions& options) {
  const ExitDuringRun exit_guard;
  Run run(settings, derived, options, sink);
  model::RunTally& tally = run.tally;
  if (settings.log_file) {
    auto log = platform::OutputFile::create(settings.log_file->string());
    if (!log) return io_failure(std::move(log.error()));
    run.run_log = std::move(*log);
  }
  tally.show_output = settings.show_output;
  const Clock::time_point start = options.now();

  RunPlan plan = prepare_run(settings, std::move(cases));
  tally.filtered_out = plan.filtered_out;
  tally.total = plan.selected_count;
  if (auto error = sink.begin_run(tally.total, plan.shuffle_seed)) return io_failure(std::move(*error));

  const std::size_t threads = derived.test_threads;
  bool left_running = false;
  platform::IoStatus error;
  if (threads == 1) {
    error = sequential_loop(run, plan.tests);
  } else {
    error = parallel_loop(run, plan.tests, threads, left_running);
  }
  if (left_running || error) keep_until_exit(run.receiver);
  if (error) return io_failure(std::move(*error));

  if (settings.run_benchmarks) {
    // Every benchmark runs, whether or not tests do; fail-fast does not apply to them.
    RunContext benchmarks = run.cases;
    benchmarks.skip = false;
    for (auto& planned : plan.benchmarks) {
      bool failed_fast = false;
      if (auto failure = run_in_turn(run, benchmarks, planned, failed_fast)) return io_failure(std::move(*failure));
    }
  }

  tally.elapsed = std::chrono::duration_cast<model::Duration>(options.now() - start);
  if (!settings.fail_fast && model::current_count(tally) != tally.total) {
    testrun::panic(checks::comparison_failure_text("==", testrun::debug_text_of(current_count(tally)),
                                                   testrun::debug_text_of(tally.total)));
  }
  return sink.end_run(tally);
}

}  // namespace

RunResult run_console(const model::RunSettings& settings, std::vector<model::TestCase> cases) {
  // Derived once: the sink's layout and the run follow the same thread count.
  const model::RunDerived derived = model::derive_run(settings);
  std::unique_ptr<reports::ReportSink> sink =
      reports::make_run_sink(settings, derived, name_column_width(cases), terminal::open_stdout_terminal());
  if (settings.junit_file) {
    auto junit = reports::make_junit_file_sink(*settings.junit_file);
    if (!junit) return io_failure(std::move(junit.error()));
    sink = std::make_unique<reports::TeeSink>(std::move(sink), std::move(*junit));
  }
  return run_derived(settings, derived, std::move(cases), *sink, DriverOptions{});
}

RunResult run_console(const model::RunSettings& settings, std::vector<model::TestCase> cases, reports::ReportSink& sink,
                      const DriverOptions& options) {
  return run_derived(settings, model::derive_run(settings), std::move(cases), sink, options);
}

}  // namespace testrun::core
