// A test file in a static library of tests: nothing refers to it, so only a link of the
// whole library (testrun_link_test_library) keeps its case.
#include <testrun/testrun.hpp>

TESTRUN_TEST(kept_from_a_static_library) { CHECK_EQ(2 * 21, 42); }
