#pragma once
// Keeps expected panics from writing their reports while a test provokes them on purpose.
#include "testrun/checks/panic_hook.hpp"

namespace test_support {

class QuietPanics {
public:
  QuietPanics() : previous_(testrun::checks::take_panic_hook()) {
    testrun::checks::set_panic_hook([](const testrun::checks::PanicInfo&) {});
  }
  QuietPanics(const QuietPanics&) = delete;
  QuietPanics& operator=(const QuietPanics&) = delete;
  ~QuietPanics() { testrun::checks::set_panic_hook(previous_); }

private:
  testrun::checks::PanicHook previous_;
};

}  // namespace test_support
