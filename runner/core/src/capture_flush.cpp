/*
 * Gets captured test output out when a body cannot end normally: on a panic that cannot unwind, or
 * in a crash.
 */
#include "testrun/core/internal/capture_flush.hpp"

#include <utility>

#include "testrun/checks/capture.hpp"

namespace testrun::core {

checks::PanicHook capture_flush_hook(checks::PanicHook previous) {
  return [previous = std::move(previous)](const checks::PanicInfo& info) {
    // A panic that can unwind keeps its capture, since run_body still catches it and a result
    // follows.
    if (!info.can_unwind) checks::flush_capture_for_good();
    previous(info);
  };
}

std::string_view capture_of_crashing_thread() {
  checks::CaptureBuffer* const capture = checks::current_output_capture();
  return capture == nullptr ? std::string_view() : capture->freeze_for_crash();
}

}  // namespace testrun::core
