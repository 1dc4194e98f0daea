// Raising panics: the installed hook, and the panics that cannot unwind and abort.
#include "testrun/checks/panic_hook.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panicking_thread.hpp"

namespace testrun::checks {
namespace {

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

void panic_with_guard() {
  PanicsInDestructor guard;
  panic("first", {"g.cpp", 6, 3});
}

// Called through a pointer the optimiser cannot see through, as the runner calls a test
// body: when it sees that the cleanup never completes, it may drop the handler as
// unreachable, and the process then ends before any cleanup runs.
void (*volatile g_body_with_guard)() = panic_with_guard;

void panic_during_cleanup() {
  try {
    g_body_with_guard();
  } catch (const Panic&) {
  }
}

TEST(PanicDeathTest, PanicThatCannotUnwindAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The report of the second panic, then the abort's last words (two patterns, since the
  // portable regular expressions cannot span the backtrace between them).
  EXPECT_DEATH(panic_during_cleanup(), "panicked at g.cpp:7:3:\nduring cleanup\n");
  EXPECT_DEATH(panic_during_cleanup(), "\nthread caused non-unwinding panic. aborting.\n$");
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
}  // namespace testrun::checks
