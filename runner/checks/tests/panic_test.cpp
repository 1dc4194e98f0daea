// Panic reports: header text, destination, thread names, styles, and the panics that abort.
#include "checks/panic.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/thread.hpp"
#include "platform/thread_identity.hpp"
#include "checks/capture.hpp"

namespace runner {
namespace {

// Runs body on a thread named name (or an unnamed std::thread) with its output routed into
// a fresh buffer, and returns what the buffer received.
std::string captured_on_thread(std::optional<std::string> name, const std::function<void()>& body) {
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
    auto thread = platform::spawn_thread(*name, 1 << 20, job);
    EXPECT_TRUE(thread.has_value());
    thread->join();
  } else {
    std::thread(job).join();
  }
  return captured;
}

void panic_and_catch(const std::string& message, PanicLocation where) {
  try {
    panic(message, where);
  } catch (const Panic&) {
    panic_caught();
  }
}

TEST(PanicReport, HeaderNamesThreadAndPositionAndGoesIntoTheCapture) {
  std::uint64_t id = 0;
  const std::string captured = captured_on_thread("named_worker", [&] {
    id = platform::current_thread_id();
    panic_and_catch("assertion failed: !card.stale", {"crates/app/tests/x.cpp", 41, 5});
  });
  EXPECT_EQ(captured.rfind("\nthread 'named_worker' (" + std::to_string(id) +
                               ") panicked at crates/app/tests/x.cpp:41:5:\nassertion failed: !card.stale\n",
                           0),
            0u)
      << captured;
}

TEST(PanicReport, LongMessagesAreWrittenWhole) {
  const std::string message(2000, 'x');
  const std::string captured = captured_on_thread("long", [&] { panic_and_catch(message, {"f.cpp", 1, 2}); });
  EXPECT_NE(captured.find(") panicked at f.cpp:1:2:\n" + message + "\n"), std::string::npos);
}

TEST(PanicReport, ThreadNames) {
  EXPECT_EQ(current_thread_display_name(), "main");
  std::string unnamed;
  std::thread([&] { unnamed = current_thread_display_name(); }).join();
  EXPECT_EQ(unnamed, "<unnamed>");
  const std::string captured = captured_on_thread(std::nullopt, [] { panic_and_catch("m", {"f.cpp", 1, 1}); });
  EXPECT_EQ(captured.rfind("\nthread '<unnamed>' (", 0), 0u) << captured;
}

TEST(PanicReport, BacktraceStyleFromTheVariable) {
  EXPECT_EQ(parse_backtrace_style(std::nullopt), BacktraceStyle::Off);
  EXPECT_EQ(parse_backtrace_style("0"), BacktraceStyle::Off);
  EXPECT_EQ(parse_backtrace_style("full"), BacktraceStyle::Full);
  for (const char* value : {"1", "yes", "", "FULL", "00"}) {
    EXPECT_EQ(parse_backtrace_style(value), BacktraceStyle::Short) << value;
  }
}

TEST(PanicReport, ASecondPanicOfAPanickingThreadShowsAFullBacktrace) {
  const std::string captured = captured_on_thread("nested", [] {
    try {
      panic("outer", {"f.cpp", 1, 1});
    } catch (const Panic&) {
      EXPECT_EQ(thread_panic_count(), 1u);
      // Still counted as panicking: this one is the thread's second.
      panic_and_catch("inner", {"f.cpp", 2, 1});
      EXPECT_EQ(thread_panic_count(), 1u);
      panic_caught();
    }
    EXPECT_EQ(thread_panic_count(), 0u);
  });
  const auto inner = captured.find("panicked at f.cpp:2:1:\ninner\nstack backtrace:\n");
  ASSERT_NE(inner, std::string::npos) << captured;
  EXPECT_EQ(captured.find("Some details are omitted", inner), std::string::npos);
}

TEST(PanicHooks, InstalledHookSeesEveryPanicAndTakingItRestoresTheStandardOne) {
  std::vector<std::string> seen;
  set_panic_hook([&](const PanicInfo& info) { seen.push_back(std::string(info.message)); });
  const std::string with_hook = captured_on_thread("hooked", [] { panic_and_catch("first", {"f.cpp", 1, 1}); });
  (void)take_panic_hook();
  const std::string standard = captured_on_thread("standard", [] { panic_and_catch("second", {"f.cpp", 1, 1}); });
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  EXPECT_EQ(with_hook, "");
  EXPECT_NE(standard.find("\nsecond\n"), std::string::npos);
}

struct PanicsInDestructor {
  ~PanicsInDestructor() noexcept(false) { panic("during cleanup", {"g.cpp", 7, 3}); }
};

TEST(PanicDeathTest, PanicThatCannotUnwindAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        try {
          PanicsInDestructor guard;
          panic("first", {"g.cpp", 6, 3});
        } catch (const Panic&) {
        }
      },
      "panicked at g.cpp:7:3:\nduring cleanup\n(.|\n)*thread caused non-unwinding panic. aborting.\n$");
}

TEST(PanicDeathTest, PanicWhileWritingAReportAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        set_panic_hook([](const PanicInfo&) { panic("in the hook", {"h.cpp", 9, 1}); });
        panic("outer", {"h.cpp", 8, 1});
      },
      "^panicked at h.cpp:9:1:\nin the hook\nthread panicked while processing panic. aborting.\n$");
}

}  // namespace
}  // namespace runner
