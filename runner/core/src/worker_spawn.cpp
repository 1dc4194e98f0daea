#include "testrun/core/internal/worker_spawn.hpp"

#include <utility>

#include "testrun/checks/panic_hook.hpp"
#include "testrun/core/internal/case_job.hpp"
#include "testrun/core/internal/execution.hpp"
#include "testrun/core/internal/os_error_text.hpp"
#include "testrun/core/internal/result_delivery.hpp"
#include "testrun/model/environment.hpp"
#include "testrun/platform/type_names.hpp"

namespace testrun::core {
namespace {

// Runs a worker's code; notes a panic that leaves it (one after the result was sent).
template <class Body>
void run_guarded(std::atomic<bool>& panicked, Body&& body) {
  try {
    body();
  } catch (const testrun::Panic&) {
    checks::panic_caught();
    panicked.store(true);
  } catch (...) {
    // A thread ending by pthread_exit has sent its result; the unwinding must go on.
    if (platform::current_exception_is_thread_exit()) throw;
    panicked.store(true);
  }
}

// What a test's worker thread and the driver share, in one allocation per test: the test's
// record, its job, the capture buffer and the panic flag. The thread body holds only a
// plain pointer, which std::function keeps without allocating; the thread's own reference
// waits in `self` until the thread takes it.
struct WorkerState {
  WorkerState(const RunContext& run, model::TestId id, model::TestCase&& record)
      : test(std::move(record)),
        job{id, test, run.settings.no_capture, run.settings.time_limits, run.sender, run.derived.timed} {}
  model::TestCase test;
  CaseJob job;
  checks::CaptureBuffer capture;
  std::atomic<bool> panicked{false};
  std::shared_ptr<WorkerState> self;
};

// The capture buffer as those who write into it hold it: sharing the state, never held by
// the state itself, which would then outlive everyone.
std::shared_ptr<checks::CaptureBuffer> capture_of(const std::shared_ptr<WorkerState>& state) {
  return std::shared_ptr<checks::CaptureBuffer>(state, &state->capture);
}

}  // namespace

platform::Expected<WorkerHandle, std::error_code> spawn_worker(const ThreadSpawner& spawner, std::string name,
                                                               std::size_t stack_size, std::function<void()> body) {
  auto panicked = std::make_shared<std::atomic<bool>>(false);
  auto guarded = [panicked, body = std::move(body)] { run_guarded(*panicked, body); };
  auto thread = spawner(std::move(name), stack_size, std::move(guarded));
  if (!thread) return platform::Unexpected<std::error_code>(thread.error());
  return WorkerHandle{std::move(*thread), std::move(panicked), nullptr};
}

WorkerHandle run_case(const RunContext& run, model::TestId id, model::TestCase test) {
  // Shared with the thread so that the test is still here when creation fails, and with
  // the handle, which owns the record.
  auto state = std::make_shared<WorkerState>(run, id, std::move(test));
  CaseJob& job = state->job;
  WorkerHandle handle{platform::Thread(), std::shared_ptr<std::atomic<bool>>(state, &state->panicked),
                      std::shared_ptr<model::TestCase>(state, &state->test)};
  if (run.skip || state->test.ignore) {
    send_result(run.sender, model::CompletedTest{id, {}, model::Ignored{}, std::nullopt, {}}, state->test.name);
    return handle;
  }
  if (const auto* bench = std::get_if<model::Benchmark>(&state->test.body)) {
    execute_benchmark_job(job, capture_of(state), *bench);
    return handle;
  }
  state->self = state;
  WorkerState* const raw = state.get();
  auto thread = run.spawner(state->test.name, model::worker_stack_size(), [raw] {
    // Released on every way out of the thread, pthread_exit's unwinding included.
    const std::shared_ptr<WorkerState> owned = std::move(raw->self);
    run_guarded(owned->panicked, [&] { execute_job(owned->job, capture_of(owned)); });
  });
  if (thread) {
    handle.thread = std::move(*thread);
    return handle;
  }
  state->self.reset();  // no thread took it
  if (thread.error() == std::errc::resource_unavailable_try_again) {
    execute_job(job, capture_of(state));
    return handle;
  }
  checks::panic("failed to spawn thread to run test: " + describe_os_error(thread.error()));
}

void join_worker(WorkerHandle worker, model::CompletedTest& completed) {
  worker.thread.join();
  if (worker.test != nullptr) {
    completed.test = std::move(*worker.test);
    // Every sink shows a skipped test's reason from the record, now that nobody else reads it.
    if (auto* ignored = std::get_if<model::Ignored>(&completed.verdict); ignored && ignored->skipped_by_body) {
      completed.test.ignore_message = std::move(ignored->reason);
    }
  }
  if (worker.panicked->load() && std::holds_alternative<model::Passed>(completed.verdict)) {
    completed.verdict = model::FailedWithMessage{"panicked after reporting success"};
  }
}

}  // namespace testrun::core
