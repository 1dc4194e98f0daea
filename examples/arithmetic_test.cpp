#include <testrun/testrun.hpp>

#include <vector>

int add(int a, int b) { return a + b; }

TESTRUN_TEST(adds_small_numbers) { CHECK_EQ(add(2, 3), 5); }

TESTRUN_TEST(indexes_within_bounds) {
  const std::vector<int> values{1, 2, 3};
  CHECK_EQ(CHECKED_INDEX(values, 2), 3);
}

TESTRUN_TEST(reading_past_the_end_panics, testrun::should_panic("index out of bounds")) {
  const std::vector<int> values{1, 2, 3};
  (void)CHECKED_INDEX(values, 3);
}

// Shows what a failure looks like; runs only when asked for with --ignored.
TESTRUN_TEST(fails_on_purpose, testrun::ignore("fails on purpose")) { CHECK_EQ(add(2, 2), 5, "a deliberate failure"); }
