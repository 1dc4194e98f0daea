// The console lock that every writer of standard output and error takes.
#include "testrun/platform/standard_streams.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testrun/platform/internal/child_process.hpp"

namespace {

// A thread that must have the last word (a test whose panic cannot unwind) locks the
// console for good and keeps writing; everyone else's writes must never come out.
TEST(ConsoleLock, NothingComesOutAfterTheFinalWordsOfTheThreadThatHoldsItForGood) {
  const std::string out = testrun::platform::run_in_copy(
      [] {
        testrun::platform::lock_console_forever();
        std::thread late([] { (void)testrun::platform::write_all(testrun::platform::standard_output, "late\n"); });
        late.detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)testrun::platform::write_all(testrun::platform::standard_output, "final\n");
      },
      false);
  EXPECT_EQ(out, "final\n");
}

}  // namespace
