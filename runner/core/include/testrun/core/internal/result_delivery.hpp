#pragma once
// Sending a test's one result to the driver, even out of memory or when the thread ends
// mid-test. A result never carries the record: its owner puts it in after the result is in.
#include <memory>
#include <optional>
#include <string_view>

#include "testrun/checks/capture.hpp"
#include "testrun/core/internal/case_job.hpp"
#include "testrun/core/internal/result_channel.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Sends the one result of a test, however the thread that runs it gets out: with the
// verdict when the test is settled, or failed with the reason when the runner's own
// bookkeeping fails or the thread exits in the middle of the test.
class ResultDelivery {
public:
  explicit ResultDelivery(CaseJob& job) noexcept : job_(job) {}
  ResultDelivery(const ResultDelivery&) = delete;
  ResultDelivery& operator=(const ResultDelivery&) = delete;
  // Reached with nothing sent only when the thread ends mid-test (pthread_exit unwinds
  // through here).
  ~ResultDelivery() {
    if (!sent_) deliver_thread_exit();
  }

  // Where the test's printed output is, once there is a buffer.
  void watch(std::shared_ptr<checks::CaptureBuffer> buffer) noexcept { buffer_ = std::move(buffer); }

  // Panics when the driver is gone.
  void deliver(model::TestVerdict verdict, std::optional<model::Duration> exec_time,
               std::optional<model::Duration> run_time, std::optional<model::PanicNote> panic);

  // The test fails with the reason; a driver that is gone waits for nothing.
  void deliver_failure(std::string_view reason) noexcept;

private:
  void deliver_thread_exit() noexcept;
  platform::ByteBuffer take_output() noexcept { return buffer_ != nullptr ? buffer_->take() : platform::ByteBuffer(); }

  CaseJob& job_;
  std::shared_ptr<checks::CaptureBuffer> buffer_;
  bool sent_ = false;
};

// For a platform::ThreadEndWatch whose context is the CaseJob: the thread ended in the
// middle of the test without unwinding, so the test fails for it, with what it printed.
void deliver_thread_end(void* job) noexcept;

// Sends a result that needs no record of the test; panics when the driver is gone.
void send_result(const ResultSender& sender, model::CompletedTest completed, std::string_view test_name);

// The text of a failure the runner's own bookkeeping caused.
inline constexpr std::string_view RUNNER_FAILED = "the runner failed while running this test";
inline constexpr std::string_view RUNNER_OUT_OF_MEMORY = "the runner ran out of memory while running this test";

}  // namespace testrun::core
