#include "testrun/core/internal/execution.hpp"

#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "testrun/checks/stream_state.hpp"
#include "testrun/core/bench.hpp"
#include "testrun/core/exits.hpp"
#include "testrun/core/internal/body_outcome.hpp"
#include "testrun/core/internal/output_routing.hpp"
#include "testrun/core/internal/result_delivery.hpp"
#include "testrun/core/internal/running_test.hpp"
#include "testrun/core/internal/verdict_rule.hpp"
#include "testrun/platform/thread_end_watch.hpp"
#include "testrun/platform/type_names.hpp"

namespace testrun::core {
namespace {

std::optional<model::Duration> elapsed_since(const std::optional<std::chrono::steady_clock::time_point>& start) {
  if (!start) return std::nullopt;
  return std::chrono::duration_cast<model::Duration>(std::chrono::steady_clock::now() - *start);
}

std::string capture_out_of_memory_message(std::size_t kept) {
  return "the capture ran out of memory: only the first " + std::to_string(kept) + " bytes the test printed were kept";
}

// Runs `run` (which turns the body into an outcome) with the thread's output routed to
// `buffer` (a fresh one when null) unless capture is off, timed when time limits apply or
// the job asks for it, and sends the assessed result; `adjust` may refine the verdict first.
template <class Run, class Adjust>
void run_captured(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer, Run&& run, Adjust&& adjust) {
  ResultDelivery delivery(job);
  // Where the thread's end skips every frame, ResultDelivery's among them (Windows).
  const platform::ThreadEndWatch end_watch(&deliver_thread_end, &job);
  std::optional<model::TestVerdict> verdict;
  std::optional<model::Duration> exec_time;
  std::optional<model::Duration> run_time;
  std::optional<model::PanicNote> panic;
  std::string_view failure = RUNNER_FAILED;
  try {
    if (buffer == nullptr) buffer = std::make_shared<checks::CaptureBuffer>();
    delivery.watch(buffer);
    job.capture = buffer.get();
    std::optional<RoutedOutput> routed;
    if (!job.no_capture) routed.emplace(buffer);
    checks::reset_standard_streams();
    const RunningTest running(job.test.name);
    std::optional<std::chrono::steady_clock::time_point> start;
    if (job.time_limits || job.timed) start = std::chrono::steady_clock::now();
    BodyOutcome outcome = run(job.test);
    if (is_forked_child()) end_forked_child(std::holds_alternative<Finished>(outcome));
    run_time = elapsed_since(start);
    // Time reporting shows only what its own settings asked to measure.
    if (job.time_limits) exec_time = run_time;
    checks::restore_standard_streams();
    if (routed) routed->restore();
    model::TestVerdict assessed = assess_outcome(job.test, outcome, job.time_limits, exec_time);
    // Only a failure's report shows the panic; one a test expected is no news.
    if (auto* payload = std::get_if<PanicPayload>(&outcome);
        payload && std::holds_alternative<model::Failed>(assessed)) {
      panic = std::move(payload->note);
    }
    adjust(assessed);
    // What the test printed is not all there: whatever the verdict, it cannot stand.
    if (buffer->ran_out_of_memory()) {
      assessed = model::FailedWithMessage{capture_out_of_memory_message(buffer->size())};
    }
    verdict = std::move(assessed);
  } catch (...) {
    if (platform::current_exception_is_thread_exit()) throw;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      failure = RUNNER_OUT_OF_MEMORY;
    } catch (...) {
    }
  }
  if (verdict) {
    delivery.deliver(std::move(*verdict), exec_time, run_time, std::move(panic));
  } else {
    delivery.deliver_failure(failure);
  }
}

}  // namespace

void execute_job(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer) {
  run_captured(
      job, std::move(buffer),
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

void execute_benchmark_job(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer, const model::Benchmark& bench) {
  model::BenchSummary summary;
  run_captured(
      job, std::move(buffer),
      [&](const model::TestCase& running) { return run_body(running, [&] { summary = run_benchmark(bench.run); }); },
      [&](model::TestVerdict& verdict) {
        if (std::holds_alternative<model::Passed>(verdict)) verdict = model::Measured{summary};
      });
}

void execute_case(CaseJob job) { execute_job(job, nullptr); }

}  // namespace testrun::core
