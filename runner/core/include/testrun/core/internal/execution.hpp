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
#include "testrun/core/internal/result_channel.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/platform/expected.hpp"
#include "testrun/platform/thread.hpp"

namespace testrun::core {

// How a body ended when it did not finish normally: a panic value that is a text (a
// testrun::panic, or a failure text the body returned) or some other value (a C++ exception
// of another type, named by type_name).
struct PanicPayload {
  std::optional<std::string> text;
  std::string type_name;
  // What a report of the failure shows: the panic's message and position.
  model::PanicNote note = {};
};
struct Finished {};
// The body called testrun::skip.
struct SkippedBody {
  std::optional<std::string> reason;
};
using BodyOutcome = std::variant<Finished, PanicPayload, SkippedBody>;

struct CaseJob;

// One started test: its worker thread (not joinable when the test ran on the calling
// thread, or did not run), whether that thread ended by a panic, and the test's job, whose
// record stays there while the test runs (read only: the driver reads it too) and goes
// into the result when join_worker takes it.
struct WorkerHandle {
  platform::Thread thread;
  std::shared_ptr<std::atomic<bool>> panicked;
  std::shared_ptr<CaseJob> job;  // null for a plain worker (spawn_worker)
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
  // The body is timed even without time limits (measures_run_times).
  bool timed = false;
  // The test's capture while it runs, for a thread that ends mid-test.
  checks::CaptureBuffer* capture = nullptr;
  // The record stays in the job, read only, for whoever started the test (run_case's
  // handle): the result goes without it, and a body that skips says so here instead.
  bool keeps_test = false;
  bool skipped = false;
  std::optional<std::string> skip_reason = std::nullopt;
};

// Settles whether the test runs (ignored or skip: an Ignored result is sent at once),
// runs a benchmark on the calling thread, or starts the worker thread that runs the test
// as execute_case does. Creation that would block runs the test on the calling thread; any
// other creation failure panics. The result is sent without the record, which the
// returned handle holds until join_worker moves it into the result.
WorkerHandle run_case(const RunContext& run, model::TestId id, model::TestCase test);

// Runs the body with output capture (unless no_capture), times it when time limits are
// given or the job asks for it, settles the verdict and sends exactly one CompletedTest.
// Panics when the receiver is gone.
void execute_case(CaseJob job);

// The verdict of a body's outcome under its panic expectation, then the time check. Pure.
model::TestVerdict assess_outcome(const model::TestCase& test, const BodyOutcome& outcome,
                                  const std::optional<model::TimeLimits>& time_limits,
                                  std::optional<model::Duration> exec_time);

// Waits for the worker thread (when there is one) and moves the test's record, when the
// handle holds one, into the result. A worker that ended by a panic turns a Passed verdict
// into FailedWithMessage "panicked after reporting success".
void join_worker(WorkerHandle worker, model::CompletedTest& completed);

// Starts a worker thread running body; the handle records whether body ended by a panic.
platform::Expected<WorkerHandle, std::error_code> spawn_worker(const ThreadSpawner& spawner, std::string name,
                                                               std::size_t stack_size, std::function<void()> body);

// The name of the test whose body the calling thread runs, if any.
std::optional<std::string> running_test_name();

// "{system message} (os error {code})".
std::string describe_os_error(const std::error_code& error);

}  // namespace testrun::core
