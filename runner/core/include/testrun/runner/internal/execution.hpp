#pragma once
// Running one test: whether it runs at all, the worker thread that runs its body, the
// capture of what it prints, and the verdict of how the body ended.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "testrun/checks/capture.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/platform/expected.hpp"
#include "testrun/platform/thread.hpp"
#include "testrun/runner/internal/result_channel.hpp"

namespace testrun::runner {

// How a body ended when it did not finish normally: a panic value that is a text (a
// checks::panic, or a failure text the body returned) or some other value (a C++ exception
// of another type, named by type_name).
struct PanicPayload {
  std::optional<std::string> text;
  std::string type_name;
};
struct Finished {};
// The body called checks::skip.
struct SkippedBody {
  std::optional<std::string> reason;
};
using BodyOutcome = std::variant<Finished, PanicPayload, SkippedBody>;

// The worker thread of one running test and whether it ended by a panic.
struct WorkerHandle {
  platform::Thread thread;
  std::shared_ptr<std::atomic<bool>> panicked;
};

// How run_case creates worker threads; replaceable so tests can simulate failures.
using ThreadSpawner = std::function<platform::Expected<platform::Thread, std::error_code>(
    std::string name, std::size_t stack_size, std::function<void()> body)>;

// How every case of one run starts: the run's settings, whether bodies run at all (skip: a
// run that only reports what it would run), where results go and how workers start.
struct RunContext {
  const model::RunSettings& settings;
  bool skip = false;
  ResultSender sender;
  ThreadSpawner spawner = platform::spawn_thread;
};

// One test as the thread that runs it gets it, with what the run says about running it.
struct CaseJob {
  model::TestId id = 0;
  model::TestCase test;
  bool no_capture = false;
  std::optional<model::TimeLimits> time_limits;
  ResultSender sender;
  // The test's capture while it runs, for a thread that ends mid-test.
  checks::CaptureBuffer* capture = nullptr;
};

// Settles whether the test runs (ignored or skip: an Ignored result is sent at once),
// runs a benchmark on the calling thread, or starts the worker thread that runs
// execute_case. Returns the worker's handle when one was started. Creation that would
// block runs the test on the calling thread; any other creation failure panics.
std::optional<WorkerHandle> run_case(const RunContext& run, model::TestId id, model::TestCase test);

// Runs the body with output capture (unless no_capture), times it when time limits are
// given, settles the verdict and sends exactly one CompletedTest. Panics when the
// receiver is gone.
void execute_case(CaseJob job);

// The verdict of a body's outcome under its panic expectation, then the time check. Pure.
model::TestVerdict assess_outcome(const model::TestCase& test, const BodyOutcome& outcome,
                                  const std::optional<model::TimeLimits>& time_limits,
                                  std::optional<model::Duration> exec_time);

// Waits for the worker (when there is one). A worker that ended by a panic turns a Passed
// verdict into FailedWithMessage "panicked after reporting success".
void join_worker(std::optional<WorkerHandle> worker, model::CompletedTest& completed);

// Starts a worker thread running body; the handle records whether body ended by a panic.
platform::Expected<WorkerHandle, std::error_code> spawn_worker(const ThreadSpawner& spawner, std::string name,
                                                               std::size_t stack_size, std::function<void()> body);

// The name of the test whose body the calling thread runs, if any.
std::optional<std::string> running_test_name();

// "{system message} (os error {code})".
std::string describe_os_error(const std::error_code& error);

}  // namespace testrun::runner
