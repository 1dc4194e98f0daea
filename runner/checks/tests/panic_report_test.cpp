// Panic reports: header text, destination, thread names and backtrace styles.
#include "checks/panic_report.hpp"

#include <gtest/gtest.h>

#include "checks/panic.hpp"
#include "panicking_thread.hpp"
#include "platform/thread_identity.hpp"

namespace runner {
namespace {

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

}  // namespace
}  // namespace runner
