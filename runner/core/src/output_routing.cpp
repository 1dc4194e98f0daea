#include "testrun/runner/internal/output_routing.hpp"

#include <utility>

#include "testrun/checks/capture.hpp"

namespace testrun::runner {

RoutedOutput::RoutedOutput(std::shared_ptr<checks::CaptureBuffer> buffer) {
  checks::install_capture_streams();
  previous_ = checks::set_output_capture(std::move(buffer));
  routed_ = true;
}

RoutedOutput::~RoutedOutput() {
  try {
    restore();
  } catch (...) {
    // Only the routing of a thread that ran a test on top of another can fail to come
    // back (out of memory); its output then reaches the console.
    (void)checks::set_output_capture(nullptr);
  }
}

void RoutedOutput::restore() {
  if (!routed_) return;
  routed_ = false;
  (void)checks::set_output_capture(std::move(previous_));
}

}  // namespace testrun::runner
