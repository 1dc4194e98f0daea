#include "testrun/core/internal/output_routing.hpp"

#include "testrun/checks/capture.hpp"

namespace testrun::core {

RoutedOutput::~RoutedOutput() {
  try {
    restore();
  } catch (...) {
    // Only the routing of a thread that ran a test on top of another can fail to come
    // back (out of memory); its output then reaches the console.
    (void)checks::set_output_capture(nullptr);
  }
}

}  // namespace testrun::core
