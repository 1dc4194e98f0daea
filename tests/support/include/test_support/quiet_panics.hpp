#pragma once
// Keeps expected panics from writing their reports while a test provokes them on purpose.
#include "checks/panic.hpp"

namespace test_support {

class QuietPanics {
public:
  QuietPanics() : previous_(runner::take_panic_hook()) {
    runner::set_panic_hook([](const runner::PanicInfo&) {});
  }
  QuietPanics(const QuietPanics&) = delete;
  QuietPanics& operator=(const QuietPanics&) = delete;
  ~QuietPanics() { runner::set_panic_hook(previous_); }

private:
  runner::PanicHook previous_;
};

}  // namespace test_support
