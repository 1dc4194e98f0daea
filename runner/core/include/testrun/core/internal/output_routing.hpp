#pragma once
// Routing the calling thread's standard output and error into a test's capture.
#include <memory>
#include <utility>

#include "testrun/checks/capture.hpp"

namespace testrun::core {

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
  ~RoutedOutput();
  void restore() {
    if (!routed_) return;
    routed_ = false;
    (void)checks::set_output_capture(std::move(previous_));
  }

private:
  std::shared_ptr<checks::CaptureBuffer> previous_;
  bool routed_ = false;
};

}  // namespace testrun::core
