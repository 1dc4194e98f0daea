// Registered cases for the registration tests, in two files and out of name order.
#include "testrun/testrun.hpp"

#include <iostream>

TESTRUN_TEST(zeta_passes) { CHECK_EQ(1 + 1, 2); }

TESTRUN_TEST(alpha_fails) {
  std::cout << "alpha was here\n";
  CHECK_EQ(2 + 2, 5, "arithmetic");
}

TESTRUN_TEST(mid_is_ignored, testrun::ignore("not today")) { CHECK(false); }

TESTRUN_BENCH(bench_adds, bencher) {
  int total = 0;
  bencher.iter([&] { total += 1; });
}
