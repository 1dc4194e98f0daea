#include <gtest/gtest.h>
#include <cstddef>

#include "testrun/platform/fatal_ends.hpp"
#include "testrun/platform/internal/stack_limit.hpp"

namespace {

#ifdef RUNNING_UNDER_SANITIZER

TEST(StackOverflowDeathTest, TheMainThreadsOverflowIsReported) {
  GTEST_SKIP() << "the sanitizer reports the overflow first";
}

#else

// Far beyond any stack; the volatile frame keeps the compiler from turning the recursion
// into a loop.
volatile int g_recursion_limit = 1 << 30;

int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_recursion_limit) return frame[0];
  return recurse(depth + 1) + frame[0];
}

void overflow_main_thread(std::size_t stack_limit) {
  testrun::platform::set_main_stack_limit(stack_limit);
  testrun::platform::install_stack_overflow_handler();
  (void)recurse(0);
}

TEST(StackOverflowDeathTest, TheMainThreadsOverflowIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The guard is placed from the top of the stack mapping and the limit, so two limits
  // prove it follows the limit rather than a fixed size.
  for (const std::size_t limit : {std::size_t{8} << 20, std::size_t{2} << 20}) {
    EXPECT_DEATH(overflow_main_thread(limit), "^\nthread 'main' \\(.+\\) has overflowed its stack\n$")
        << "stack limit " << limit;
  }
}

#endif

}  // namespace
