// Panic reports: header text, destination, thread names and backtrace styles.
#include "testrun/checks/panic_report.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "panicking_thread.hpp"
#include "test_support/files.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/platform/internal/child_process.hpp"
#include "testrun/platform/internal/descriptor_redirect.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/platform/thread_identity.hpp"

namespace testrun::checks {
namespace {

TEST(PanicReport, HeaderNamesThreadAndPositionAndGoesIntoTheCapture) {
  // Filled in on the worker, because the header names the thread that panicked and not the one
  // running the test.
  std::uint64_t id = 0;
  const std::string captured = captured_on_thread("named_worker", [&] {
    id = testrun::platform::current_thread_id();
    panic_and_catch("assertion failed: !card.stale", {"crates/app/tests/x.cpp", 41, 5});
  });
  // The search is held to position 0, so the report must open the capture, leading line break
  // included. What follows the message is left open.
  EXPECT_EQ(captured.rfind("\nthread 'named_worker' (" + std::to_string(id) +
                               ") panicked at crates/app/tests/x.cpp:41:5:\nassertion failed: !card.stale\n",
                           0),
            0u)
      << captured;
}

TEST(PanicReport, LongMessagesAreWrittenWhole) {
  // The expected text ends with a line break right after the 2000 characters, so a message cut
  // short would not match.
  const std::string message(2000, 'x');
  const std::string captured = captured_on_thread("long", [&] { panic_and_catch(message, {"f.cpp", 1, 2}); });
  EXPECT_NE(captured.find(") panicked at f.cpp:1:2:\n" + message + "\n"), std::string::npos);
}

TEST(PanicReport, ThreadNames) {
  // Holds only while the test runs on the main thread of the process.
  EXPECT_EQ(current_thread_display_name(), "main");
  std::string unnamed;
  // The join comes before the name is read, so the two threads do not race for the string.
  std::thread([&] { unnamed = current_thread_display_name(); }).join();
  EXPECT_EQ(unnamed, "<unnamed>");
  const std::string captured = captured_on_thread(std::nullopt, [] { panic_and_catch("m", {"f.cpp", 1, 1}); });
  EXPECT_EQ(captured.rfind("\nthread '<unnamed>' (", 0), 0u) << captured;
}

TEST(PanicReport, BacktraceStyleFromTheVariable) {
  EXPECT_EQ(parse_backtrace_style(std::nullopt), BacktraceStyle::Off);
  EXPECT_EQ(parse_backtrace_style("0"), BacktraceStyle::Off);
  EXPECT_EQ(parse_backtrace_style("full"), BacktraceStyle::Full);
  // Only the exact texts `0` and `full` are special. Another case, a doubled zero or a variable
  // set to nothing still asks for the short style.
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
      // The inner panic was settled by its own catcher, which leaves the outer one still open.
      EXPECT_EQ(thread_panic_count(), 1u);
      panic_caught();
    }
    EXPECT_EQ(thread_panic_count(), 0u);
  });
  const auto inner = captured.find("panicked at f.cpp:2:1:\ninner\nstack backtrace:\n");
  ASSERT_NE(inner, std::string::npos) << captured;
  // The search starts at the inner report, so the style of the outer one has no influence.
  EXPECT_EQ(captured.find("Some details are omitted", inner), std::string::npos);
}

// The thread whose panic cannot unwind holds the console for good and then reports. A report
// bound for standard error on another thread meanwhile must wait for the console before it
// takes the report lock: the other order leaves both threads waiting forever.
TEST(PanicReport, AReportToTheConsoleNeverBlocksTheThreadThatHoldsItForGood) {
  SKIP_ON_WINDOWS(
      "needs a copy of the running process, which Windows has not; the console lock and the report "
      "writer are the same code there, covered by this test on Linux");
  using namespace std::chrono_literals;
  const std::filesystem::path errors = test_support::scratch_dir("report_order") / "stderr";
  // The console lock is never released, so it is taken in a copy of the process; here it would
  // block later output.
  const std::string out = testrun::platform::run_in_copy(
      [&] {
        const testrun::platform::DescriptorRedirect redirect(testrun::platform::standard_error, errors.string());
        // Shared between the detached thread and the waiting loop, hence atomic.
        std::atomic<bool> reported{false};
        std::thread([&] {
          // Must come before the second thread starts, or that one could get the console first.
          testrun::platform::lock_console_forever();
          std::thread([] { write_panic_report({"other thread", {"b.cpp", 2, 1}, true}); }).detach();
          // Gives the other thread time to reach its wait, so that the report below meets it
          // there.
          std::this_thread::sleep_for(100ms);
          write_panic_report({"last words", {"a.cpp", 1, 1}, false});
          (void)testrun::platform::write_all(testrun::platform::standard_output, "reported\n");
          reported = true;
        }).detach();
        // Waits 500 times 10 ms, about 5 seconds, so a deadlock ends as a failed comparison and
        // not as a hanging test.
        for (int i = 0; i < 500 && !reported; ++i) std::this_thread::sleep_for(10ms);
      },
      false);
  EXPECT_EQ(out, "reported\n");
  const std::string written = test_support::read_file(errors);
  EXPECT_NE(written.find(") panicked at a.cpp:1:1:\nlast words\n"), std::string::npos) << written;
  // The other thread is still waiting for the console, so nothing of its report may have been
  // written.
  EXPECT_EQ(written.find("other thread"), std::string::npos) << written;
}

}  // namespace
}  // namespace testrun::checks
