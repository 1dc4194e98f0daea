#pragma once
// Runs code that panics on a thread of its own with its output captured, as a test body runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "testrun/checks/capture.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/platform/thread.hpp"

namespace testrun::checks {

// Runs body on a thread named name (or an unnamed std::thread) with its output routed into
// a fresh buffer, and returns what the buffer received.
inline std::string captured_on_thread(std::optional<std::string> name, const std::function<void()>& body) {
  install_capture_streams();
  std::string captured;
  auto job = [&] {
    auto buffer = std::make_shared<CaptureBuffer>();
    set_output_capture(buffer);
    body();
    set_output_capture(nullptr);
    captured = buffer->contents();
  };
  if (name) {
    auto thread = testrun::platform::spawn_thread(*name, 1 << 20, job);
    EXPECT_TRUE(thread.has_value());
    thread->join();
  } else {
    std::thread(job).join();
  }
  return captured;
}

inline void panic_and_catch(const std::string& message, PanicLocation where) {
  try {
    panic(message, where);
  } catch (const Panic&) {
    panic_caught();
  }
}

}  // namespace testrun::checks
