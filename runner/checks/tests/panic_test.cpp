// Raising panics: the installed hook, and the panics that cannot unwind and abort.
#include "checks/panic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panicking_thread.hpp"

namespace runner {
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
