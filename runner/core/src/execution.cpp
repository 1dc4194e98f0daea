#include "testrun/core/internal/execution.hpp"

#include <chrono>
#include <exception>
#include <limits>
#include <new>
#include <typeinfo>
#include <utility>

#include "testrun/checks/capture.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/position_text.hpp"
#include "testrun/checks/skip_signal.hpp"
#include "testrun/checks/stream_state.hpp"
#include "testrun/checks/test_body.hpp"
#include "testrun/core/bench.hpp"
#include "testrun/core/exits.hpp"
#include "testrun/debug_text.hpp"
#include "testrun/model/environment.hpp"
#include "testrun/model/numbers.hpp"
#include "testrun/platform/backtrace.hpp"
#include "testrun/platform/byte_buffer.hpp"
#include "testrun/platform/environment.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/platform/thread.hpp"
#include "testrun/platform/thread_end_watch.hpp"
#include "testrun/platform/type_names.hpp"

namespace testrun::core {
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

std::string location_text(const testrun::PanicLocation& where) {
  if (where.file == nullptr || *where.file == '\0') return {};
  return checks::position_text(where.file, where.line, where.column);
}

testrun::PanicLocation start_of(const model::TestCase& test) {
  return {test.source_path.c_str(), static_cast<std::uint32_t>(test.start_line),
          static_cast<std::uint32_t>(test.start_col)};
}

// A C++ exception other than Panic left the body: it was never reported as a panic, so
// report it now (into the capture when routed) to show why the test failed. Returns what
// was reported.
model::PanicNote report_foreign_exception(const model::TestCase& test, std::string_view type_name,
                                          std::string_view what) {
  std::string message = "test body threw an exception of type `" + std::string(type_name) + "`";
  if (!what.empty()) message += ": " + std::string(what);
  const checks::PanicInfo info{message, start_of(test), true};
  checks::run_panic_hook(info);
  return {std::move(message), location_text(info.location)};
}

// Runs the body and turns the way it ended into an outcome.
BodyOutcome run_body(const model::TestCase& test, const std::function<void()>& body) {
  try {
    checks::run_test_body(body);
    return Finished{};
  } catch (const checks::Skip& skip) {
    return SkippedBody{skip.reason};
  } catch (const testrun::Panic& panic_value) {
    testrun::panic_caught();
    std::string message = checks::panic_text(panic_value);
    model::PanicNote note{message, location_text(panic_value.location())};
    return PanicPayload{std::move(message), "std::string", std::move(note)};
  } catch (const std::exception& error) {
    const std::string type_name = platform::demangle(typeid(error).name());
    model::PanicNote note = report_foreign_exception(test, type_name, error.what());
    // Its what() is the panic's text, so should_panic("text") matches it.
    return PanicPayload{std::string(error.what()), type_name, std::move(note)};
  } catch (...) {
    // The thread is ending (pthread_exit): the unwinding must go on, and the result is
    // sent on its way out (ResultDelivery).
    if (platform::current_exception_is_thread_exit()) throw;
    const std::string type_name = platform::current_exception_type_name();
    model::PanicNote note = report_foreign_exception(test, type_name, {});
    return PanicPayload{std::nullopt, type_name, std::move(note)};
  }
}

// A returned failure text becomes a panic value holding it, without a report.
BodyOutcome run_plain_body(const model::TestCase& test, const model::PlainTest& plain) {
  std::optional<std::string> failure;
  BodyOutcome outcome = run_body(test, [&] {
    if (plain.run) failure = plain.run();
  });
  if (std::holds_alternative<Finished>(outcome) && failure) {
    model::PanicNote note{*failure, location_text(start_of(test))};
    return PanicPayload{std::move(*failure), "std::string", std::move(note)};
  }
  return outcome;
}

std::optional<model::Duration> elapsed_since(const std::optional<std::chrono::steady_clock::time_point>& start) {
  if (!start) return std::nullopt;
  return std::chrono::duration_cast<model::Duration>(std::chrono::steady_clock::now() - *start);
}

constexpr std::string_view THREAD_EXITED = "the test's thread exited";
constexpr std::string_view RUNNER_OUT_OF_MEMORY = "the runner ran out of memory while running this test";
constexpr std::string_view RUNNER_FAILED = "the runner failed while running this test";
constexpr std::string_view RESULT_OUT_OF_MEMORY =
    "the runner ran out of memory delivering this test's result: its output was dropped";

// No verdict can reach the driver, which would wait for it forever: end the run with a
// message instead. Writes pieces as they are, for want of memory to join them.
[[noreturn]] void end_run_undelivered(std::string_view test_name) noexcept {
  {
    const platform::ConsoleLock lock;
    for (const std::string_view piece : {std::string_view("error: the result of test `"), test_name,
                                         std::string_view("` could not be delivered: out of memory\n")}) {
      try {
        (void)platform::write_all(platform::standard_error, piece);
      } catch (...) {
        break;  // the message cannot be written; the status still tells
      }
    }
  }
  platform::flush_and_exit(101);
}

// Queues the result of the named test; false when the driver is gone. Out of memory, it
// drops the captured output, the likely cause, and sends the test failed for it; when even
// that fails, the run ends with a message.
bool queue_result(const ResultSender& sender, model::CompletedTest& completed, std::string_view test_name) noexcept {
  try {
    return sender.send(std::move(completed));
  } catch (...) {
  }
  completed.captured_output = platform::ByteBuffer();
  try {
    completed.verdict = model::FailedWithMessage{std::string(RESULT_OUT_OF_MEMORY)};
    return sender.send(std::move(completed));
  } catch (...) {
  }
  end_run_undelivered(test_name);
}

void send_result(const ResultSender& sender, model::CompletedTest completed, std::string_view test_name) {
  if (!queue_result(sender, completed, test_name)) {
    testrun::panic("failed to send the test result: the run driver is gone");
  }
}

// What a result carries of the record: all of it, or nothing when the record stays in the
// job for whoever started the test.
model::TestCase record_for_result(CaseJob& job) {
  if (job.keeps_test) return model::TestCase{};
  return std::move(job.test);
}

// The test's name, wherever its record is now.
std::string_view name_of(const CaseJob& job, const model::CompletedTest& completed) noexcept {
  return job.keeps_test ? std::string_view(job.test.name) : std::string_view(completed.test.name);
}

// The thread that ran the job ended in the middle of the test without unwinding: the test
// fails for it, with what it printed. Its frames are gone, the job and the capture (which
// nothing releases now) are not.
void deliver_thread_end(void* context) noexcept {
  CaseJob& job = *static_cast<CaseJob*>(context);
  try {
    model::CompletedTest completed{job.id, record_for_result(job), model::Failed{}, std::nullopt,
                                   job.capture != nullptr ? job.capture->take() : platform::ByteBuffer()};
    completed.verdict = model::FailedWithMessage{std::string(THREAD_EXITED)};
    (void)queue_result(job.sender, completed, name_of(job, completed));
  } catch (...) {
    // The test's result is lost; the driver's wait for it says which test it was.
  }
}

// Sends the one result of a test, however the thread that runs it gets out: with the
// verdict when the test is settled, or failed with the reason when the runner's own
// bookkeeping fails or the thread exits in the middle of the test.
class ResultDelivery {
public:
  explicit ResultDelivery(CaseJob& job) : job_(job) {}
  ResultDelivery(const ResultDelivery&) = delete;
  ResultDelivery& operator=(const ResultDelivery&) = delete;
  // Reached with nothing sent only when the thread ends mid-test (pthread_exit unwinds
  // through here).
  ~ResultDelivery() {
    if (!sent_) deliver_failure(THREAD_EXITED);
  }

  // Where the test's printed output is, once there is a buffer.
  void watch(std::shared_ptr<checks::CaptureBuffer> buffer) noexcept { buffer_ = std::move(buffer); }

  // Panics when the driver is gone.
  void deliver(model::TestVerdict verdict, std::optional<model::Duration> exec_time,
               std::optional<model::Duration> run_time, std::optional<model::PanicNote> panic) {
    sent_ = true;
    model::CompletedTest completed{job_.id,  record_for_result(job_), std::move(verdict), exec_time, take_output(),
                                   run_time, std::move(panic)};
    if (!queue_result(job_.sender, completed, name_of(job_, completed))) {
      testrun::panic("failed to send the test result: the run driver is gone");
    }
  }

  // The test fails with the reason; a driver that is gone waits for nothing.
  void deliver_failure(std::string_view reason) noexcept {
    sent_ = true;
    model::CompletedTest completed{job_.id, record_for_result(job_), model::Failed{}, std::nullopt, take_output()};
    try {
      completed.verdict = model::FailedWithMessage{std::string(reason)};
    } catch (...) {
      // Failed all the same; the reason needs memory that is not there.
    }
    (void)queue_result(job_.sender, completed, name_of(job_, completed));
  }

private:
  platform::ByteBuffer take_output() noexcept { return buffer_ != nullptr ? buffer_->take() : platform::ByteBuffer(); }

  CaseJob& job_;
  std::shared_ptr<checks::CaptureBuffer> buffer_;
  bool sent_ = false;
};

// The thread's output goes to the buffer until restore(), or until the thread leaves the
// test by any way.
class RoutedOutput {
public:
  explicit RoutedOutput(std::shared_ptr<checks::CaptureBuffer> buffer) {
    checks::install_capture_streams();
    previous_ = checks::set_output_capture(std::move(buffer));
    routed_ = true;
  }
  RoutedOutput(const RoutedOutput&) = delete;
  RoutedOutput& operator=(const RoutedOutput&) = delete;
  ~RoutedOutput() {
    try {
      restore();
    } catch (...) {
      // Only the routing of a thread that ran a test on top of another can fail to come
      // back (out of memory); its output then reaches the console.
      (void)checks::set_output_capture(nullptr);
    }
  }
  void restore() {
    if (!routed_) return;
    routed_ = false;
    (void)checks::set_output_capture(std::move(previous_));
  }

private:
  std::shared_ptr<checks::CaptureBuffer> previous_;
  bool routed_ = false;
};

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
    // Every sink shows an ignored test's reason from the case itself.
    if (const auto* skipped = std::get_if<SkippedBody>(&outcome)) {
      if (job.keeps_test) {
        job.skipped = true;
        job.skip_reason = skipped->reason;
      } else {
        job.test.ignore_message = skipped->reason;
      }
    }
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

// Benchmarks run on the calling thread; in benchmark mode they are measured.
void run_benchmark_case(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer, const model::Benchmark& bench) {
  model::BenchSummary summary;
  run_captured(
      job, std::move(buffer),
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
      message += " at " + checks::position_text(test.source_path, test.start_line, test.start_col);
    }
    return model::FailedWithMessage{std::move(message)};
  } else if (const auto* with = std::get_if<model::MustPanicWith>(&test.panic_expectation)) {
    if (!payload->text) {
      return model::FailedWithMessage{"expected panic with string value,\n found non-string value: `" +
                                      testrun::debug_text_of(payload->type_name) +
                                      "`\n     expected substring: " + testrun::debug_text_of(with->expected)};
    }
    if (payload->text->find(with->expected) == std::string::npos) {
      return model::FailedWithMessage{
          "panic did not contain expected string\n      panic message: " + testrun::debug_text_of(*payload->text) +
          "\n expected substring: " + testrun::debug_text_of(with->expected)};
    }
  }
  if (time_limits && time_limits->fail_on_excess && exec_time &&
      *exec_time >= model::thresholds(test, time_limits).critical_time) {
    verdict = model::TimedOut{};
  }
  return verdict;
}

namespace {

// The job stays where the caller keeps it, for a thread that ends mid-test (ThreadEndWatch).
void execute_job(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer = nullptr) {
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

}  // namespace

void execute_case(CaseJob job) { execute_job(job); }

namespace {

// Runs a worker's code; notes a panic that leaves it (one after the result was sent).
template <class Body>
void run_guarded(std::atomic<bool>& panicked, Body&& body) {
  try {
    body();
  } catch (const testrun::Panic&) {
    testrun::panic_caught();
    panicked.store(true);
  } catch (...) {
    // A thread ending by pthread_exit has sent its result; the unwinding must go on.
    if (platform::current_exception_is_thread_exit()) throw;
    panicked.store(true);
  }
}

// What a test's worker thread and the driver share, in one allocation per test: the job
// with the test's record, the capture buffer and the panic flag. The thread body holds only
// a plain pointer, which std::function keeps without allocating; the thread's own
// reference waits in `self` until the thread takes it.
struct WorkerState {
  WorkerState(const RunContext& run, model::TestId id, model::TestCase&& test)
      : job{id,
            std::move(test),
            run.settings.no_capture,
            run.settings.time_limits,
            run.sender,
            model::measures_run_times(run.settings)} {}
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
  // the handle, which keeps the record.
  auto state = std::make_shared<WorkerState>(run, id, std::move(test));
  CaseJob& job = state->job;
  job.keeps_test = true;
  WorkerHandle handle{platform::Thread(), std::shared_ptr<std::atomic<bool>>(state, &state->panicked),
                      std::shared_ptr<CaseJob>(state, &job)};
  if (run.skip || job.test.ignore) {
    send_result(run.sender, model::CompletedTest{id, {}, model::Ignored{}, std::nullopt, {}}, job.test.name);
    return handle;
  }
  if (const auto* bench = std::get_if<model::Benchmark>(&job.test.body)) {
    run_benchmark_case(job, capture_of(state), *bench);
    return handle;
  }
  state->self = state;
  WorkerState* const raw = state.get();
  auto thread = run.spawner(job.test.name, model::worker_stack_size(), [raw] {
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
  testrun::panic("failed to spawn thread to run test: " + describe_os_error(thread.error()));
}

void join_worker(WorkerHandle worker, model::CompletedTest& completed) {
  worker.thread.join();
  if (worker.job != nullptr) {
    CaseJob& job = *worker.job;
    // The body's skip reason replaces the record's own, now that nobody else reads it.
    if (job.skipped) job.test.ignore_message = std::move(job.skip_reason);
    completed.test = std::move(job.test);
  }
  if (worker.panicked->load() && std::holds_alternative<model::Passed>(completed.verdict)) {
    completed.verdict = model::FailedWithMessage{"panicked after reporting success"};
  }
}

}  // namespace testrun::core
