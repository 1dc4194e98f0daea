#pragma once
// Starting a test: whether it runs at all, and the worker thread that runs its body. The
// started test's record stays with its handle until join_worker puts it into the result.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "testrun/core/internal/result_channel.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/platform/expected.hpp"
#include "testrun/platform/thread.hpp"

namespace testrun::core {

// One started test: its worker thread (not joinable when the test ran on the calling
// thread, or did not run), whether that thread ended by a panic, and the test's record,
// which the handle owns from the start of the test to its join (read only while the test
// runs: its thread reads it too).
struct WorkerHandle {
  platform::Thread thread;
  std::shared_ptr<std::atomic<bool>> panicked;
  std::shared_ptr<model::TestCase> test;  // null for a plain worker (spawn_worker)
};

// How run_case creates worker threads; replaceable so tests can simulate failures.
using ThreadSpawner = std::function<platform::Expected<platform::Thread, std::error_code>(
    std::string name, std::size_t stack_size, std::function<void()> body)>;

// How every case of one run starts: the run's settings, whether bodies run at all (skip: a
// run that only reports what it would run), where results go, how workers start, and what
// the run derived from its settings.
struct RunContext {
  const model::RunSettings& settings;
  bool skip = false;
  ResultSender sender;
  ThreadSpawner spawner = platform::spawn_thread;
  model::RunDerived derived = {};
};

// Settles whether the test runs (ignored or skip: an Ignored result is sent at once),
// runs a benchmark on the calling thread, or starts the worker thread that runs the test
// as execute_case does. Creation that would block runs the test on the calling thread; any
// other creation failure panics. The result is sent without the record, which the
// returned handle holds until join_worker moves it into the result.
WorkerHandle run_case(const RunContext& run, model::TestId id, model::TestCase test);

// Waits for the worker thread (when there is one) and moves the test's record, when the
// handle holds one, into the result, with the reason of a body that skipped. A worker that
// ended by a panic turns a Passed verdict into FailedWithMessage "panicked after reporting
// success".
void join_worker(WorkerHandle worker, model::CompletedTest& completed);

// Starts a worker thread running body; the handle records whether body ended by a panic.
platform::Expected<WorkerHandle, std::error_code> spawn_worker(const ThreadSpawner& spawner, std::string name,
                                                               std::size_t stack_size, std::function<void()> body);

}  // namespace testrun::core
