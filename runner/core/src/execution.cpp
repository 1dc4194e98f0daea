#include "testrun/runner/internal/execution.hpp"

#include <chrono>
#include <exception>
#include <limits>
#include <typeinfo>
#include <utility>

#include "testrun/checks/capture.hpp"
#include "testrun/checks/check_failures.hpp"
#include "testrun/checks/debug_text.hpp"
#include "testrun/checks/panic.hpp"
#include "testrun/checks/skip.hpp"
#include "testrun/checks/stream_state.hpp"
#include "testrun/model/environment.hpp"
#include "testrun/model/numbers.hpp"
#include "testrun/platform/backtrace.hpp"
#include "testrun/platform/environment.hpp"
#include "testrun/platform/thread.hpp"
#include "testrun/platform/type_names.hpp"
#include "testrun/runner/bench.hpp"
#include "testrun/runner/internal/exits.hpp"

namespace testrun::runner {
namespace {

// The name of the test the calling thread runs, for the one who must name it when the
// process ends early. A plain pointer: exit() destroys the thread's thread_local objects
// before its exit handlers run, while the test itself stays where it is.
thread_local const std::string* t_running_test = nullptr;

// Names the calling thread's test for as long as its body runs.
class RunningTest {
public:
  explicit RunningTest(const std::string& name) { t_running_test = &name; }
  ~RunningTest() { t_running_test = nullptr; }
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;
};

// A C++ exception other than Panic left the body: it was never reported as a panic, so
// report it now (into the capture when routed) to show why the test failed.
void report_foreign_exception(const model::TestCase& test, std::string_view type_name, std::string_view what) {
  std::string message = "test body threw an exception of type `" + std::string(type_name) + "`";
  if (!what.empty()) message += ": " + std::string(what);
  const checks::PanicInfo info{
      message,
      {test.source_path, static_cast<std::uint32_t>(test.start_line), static_cast<std::uint32_t>(test.start_col)},
      true};
  checks::run_panic_hook(info);
}

// Runs the body and turns the way it ended into an outcome.
BodyOutcome run_body(const model::TestCase& test, const std::function<void()>& body) {
  try {
    checks::run_test_body(body);
    return Finished{};
  } catch (const checks::Skip& skip) {
    return SkippedBody{skip.reason};
  } catch (const checks::Panic& panic_value) {
    checks::panic_caught();
    return PanicPayload{panic_value.message, "std::string"};
  } catch (const std::exception& error) {
    const std::string type_name = platform::demangle(typeid(error).name());
    report_foreign_exception(test, type_name, error.what());
    // Its what() is the panic's text, so should_panic("text") matches it.
    return PanicPayload{std::string(error.what()), type_name};
  } catch (...) {
    const std::string type_name = platform::current_exception_type_name();
    report_foreign_exception(test, type_name, {});
    return PanicPayload{std::nullopt, type_name};
  }
}

// A returned failure text becomes a panic value holding it, without a report.
BodyOutcome run_plain_body(const model::TestCase& test, const model::PlainTest& plain) {
  std::optional<std::string> failure;
  BodyOutcome outcome = run_body(test, [&] {
    if (plain.run) failure = plain.run();
  });
  if (std::holds_alternative<Finished>(outcome) && failure) return PanicPayload{std::move(*failure), "std::string"};
  return outcome;
}

std::optional<model::Duration> elapsed_since(const std::optional<std::chrono::steady_clock::time_point>& start) {
  if (!start) return std::nullopt;
  return std::chrono::duration_cast<model::Duration>(std::chrono::steady_clock::now() - *start);
}

void send_result(const ResultSender& sender, model::CompletedTest completed) {
  if (!sender.send(std::move(completed))) checks::panic("failed to send the test result: the run driver is gone");
}

// Runs `run` (which turns the body into an outcome) with the thread's output routed to a
// fresh capture buffer unless capture is off, timed when time limits apply, and sends the
// assessed result; `adjust` may refine the verdict first.
template <class Run, class Adjust>
void run_captured(CaseJob job, Run&& run, Adjust&& adjust) {
  auto buffer = std::make_shared<checks::CaptureBuffer>();
  std::shared_ptr<checks::CaptureBuffer> previous;
  if (!job.no_capture) {
    checks::install_capture_streams();
    previous = checks::set_output_capture(buffer);
  }
  checks::reset_standard_streams();
  const RunningTest running(job.test.name);
  std::optional<std::chrono::steady_clock::time_point> start;
  if (job.time_limits) start = std::chrono::steady_clock::now();
  const BodyOutcome outcome = run(job.test);
  if (is_forked_child()) end_forked_child(std::holds_alternative<Finished>(outcome));
  const std::optional<model::Duration> exec_time = elapsed_since(start);
  checks::restore_standard_streams();
  if (!job.no_capture) set_output_capture(std::move(previous));
  // Every sink shows an ignored test's reason from the case itself.
  if (const auto* skipped = std::get_if<SkippedBody>(&outcome)) job.test.ignore_message = skipped->reason;
  model::TestVerdict verdict = assess_outcome(job.test, outcome, job.time_limits, exec_time);
  adjust(verdict);
  send_result(job.sender,
              model::CompletedTest{job.id, std::move(job.test), std::move(verdict), exec_time, buffer->contents()});
}

// Benchmarks run on the calling thread; in benchmark mode they are measured.
void run_benchmark_case(CaseJob job, const model::Benchmark& bench) {
  model::BenchSummary summary;
  run_captured(
      std::move(job),
      [&](const model::TestCase& running) { return run_body(running, [&] { summary = run_benchmark(bench.run); }); },
      [&](model::TestVerdict& verdict) {
        if (std::holds_alternative<model::Passed>(verdict)) verdict = model::Measured{summary};
      });
}

}  // namespace

std::optional<std::string> running_test_name() {
  if (t_running_test == nullptr) return std::nullopt;
  return *t_running_test;
}

std::string describe_os_error(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

model::TestVerdict assess_outcome(const model::TestCase& test, const BodyOutcome& outcome,
                                  const std::optional<model::TimeLimits>& time_limits,
                                  std::optional<model::Duration> exec_time) {
  if (std::holds_alternative<SkippedBody>(outcome)) return model::Ignored{true};
  model::TestVerdict verdict = model::Passed{};
  const auto* payload = std::get_if<PanicPayload>(&outcome);
  if (std::holds_alternative<model::NoPanic>(test.panic_expectation)) {
    if (payload != nullptr) return model::Failed{};
  } else if (payload == nullptr) {
    std::string message = "test did not panic as expected";
    if (!test.source_path.empty()) {
      message +=
          " at " + test.source_path + ":" + std::to_string(test.start_line) + ":" + std::to_string(test.start_col);
    }
    return model::FailedWithMessage{std::move(message)};
  } else if (const auto* with = std::get_if<model::MustPanicWith>(&test.panic_expectation)) {
    if (!payload->text) {
      return model::FailedWithMessage{"expected panic with string value,\n found non-string value: `" +
                                      checks::debug_text(payload->type_name) +
                                      "`\n     expected substring: " + checks::debug_text(with->expected)};
    }
    if (payload->text->find(with->expected) == std::string::npos) {
      return model::FailedWithMessage{
          "panic did not contain expected string\n      panic message: " + checks::debug_text(*payload->text) +
          "\n expected substring: " + checks::debug_text(with->expected)};
    }
  }
  if (time_limits && time_limits->fail_on_excess && exec_time &&
      *exec_time >= model::thresholds(test, time_limits).critical_time) {
    verdict = model::TimedOut{};
  }
  return verdict;
}

void execute_case(CaseJob job) {
  run_captured(
      std::move(job),
      [](const model::TestCase& running) -> BodyOutcome {
        if (const auto* plain = std::get_if<model::PlainTest>(&running.body)) return run_plain_body(running, *plain);
        if (const auto* bench = std::get_if<model::Benchmark>(&running.body)) {
          // A benchmark run as a plain test: once, unmeasured.
          return run_body(running, [&] { run_benchmark_once(bench->run); });
        }
        return Finished{};
      },
      [](model::TestVerdict&) {});
}

platform::Expected<WorkerHandle, std::error_code> spawn_worker(const ThreadSpawner& spawner, std::string name,
                                                               std::size_t stack_size, std::function<void()> body) {
  auto panicked = std::make_shared<std::atomic<bool>>(false);
  auto guarded = [panicked, body = std::move(body)] {
    try {
      body();
    } catch (const checks::Panic&) {
      checks::panic_caught();
      panicked->store(true);
    } catch (...) {
      panicked->store(true);
    }
  };
  auto thread = spawner(std::move(name), stack_size, std::move(guarded));
  if (!thread) return platform::Unexpected<std::error_code>(thread.error());
  return WorkerHandle{std::move(*thread), std::move(panicked)};
}

std::optional<WorkerHandle> run_case(const RunContext& run, model::TestId id, model::TestCase test) {
  if (run.skip || test.ignore) {
    send_result(run.sender, model::CompletedTest{id, std::move(test), model::Ignored{}, std::nullopt, {}});
    return std::nullopt;
  }
  CaseJob job{id, std::move(test), run.settings.no_capture, run.settings.time_limits, run.sender};
  if (const auto* bench = std::get_if<model::Benchmark>(&job.test.body)) {
    const model::Benchmark body = *bench;
    run_benchmark_case(std::move(job), body);
    return std::nullopt;
  }
  // Shared with the thread so that the test is still here when creation fails.
  auto shared = std::make_shared<CaseJob>(std::move(job));
  auto worker = spawn_worker(run.spawner, shared->test.name, model::worker_stack_size(),
                             [shared] { execute_case(std::move(*shared)); });
  if (worker) return std::move(*worker);
  if (worker.error() == std::errc::resource_unavailable_try_again) {
    execute_case(std::move(*shared));
    return std::nullopt;
  }
  checks::panic("failed to spawn thread to run test: " + describe_os_error(worker.error()));
}

void join_worker(std::optional<WorkerHandle> worker, model::CompletedTest& completed) {
  if (!worker) return;
  worker->thread.join();
  if (worker->panicked->load() && std::holds_alternative<model::Passed>(completed.verdict)) {
    completed.verdict = model::FailedWithMessage{"panicked after reporting success"};
  }
}

}  // namespace testrun::runner
