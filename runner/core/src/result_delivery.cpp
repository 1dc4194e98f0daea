#include "testrun/core/internal/result_delivery.hpp"

#include <string>
#include <utility>

#include "testrun/checks/panic_hook.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::core {
namespace {

constexpr std::string_view THREAD_EXITED = "the test's thread exited";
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

}  // namespace

void send_result(const ResultSender& sender, model::CompletedTest completed, std::string_view test_name) {
  if (!queue_result(sender, completed, test_name)) {
    checks::panic("failed to send the test result: the run driver is gone");
  }
}

// Its frames are gone, the job and the capture (which nothing releases now) are not.
void deliver_thread_end(void* context) noexcept {
  CaseJob& job = *static_cast<CaseJob*>(context);
  try {
    model::CompletedTest completed{job.id,
                                   {},
                                   model::Failed{},
                                   std::nullopt,
                                   job.capture != nullptr ? job.capture->take() : platform::ByteBuffer()};
    completed.verdict = model::FailedWithMessage{std::string(THREAD_EXITED)};
    (void)queue_result(job.sender, completed, job.test.name);
  } catch (...) {
    // The test's result is lost; the driver's wait for it says which test it was.
  }
}

void ResultDelivery::deliver_thread_exit() noexcept { deliver_failure(THREAD_EXITED); }

void ResultDelivery::deliver(model::TestVerdict verdict, std::optional<model::Duration> exec_time,
                             std::optional<model::Duration> run_time, std::optional<model::PanicNote> panic) {
  sent_ = true;
  model::CompletedTest completed{job_.id, {}, std::move(verdict), exec_time, take_output(), run_time, std::move(panic)};
  if (!queue_result(job_.sender, completed, job_.test.name)) {
    checks::panic("failed to send the test result: the run driver is gone");
  }
}

void ResultDelivery::deliver_failure(std::string_view reason) noexcept {
  sent_ = true;
  model::CompletedTest completed{job_.id, {}, model::Failed{}, std::nullopt, take_output()};
  try {
    completed.verdict = model::FailedWithMessage{std::string(reason)};
  } catch (...) {
    // Failed all the same; the reason needs memory that is not there.
  }
  (void)queue_result(job_.sender, completed, job_.test.name);
}

}  // namespace testrun::core
