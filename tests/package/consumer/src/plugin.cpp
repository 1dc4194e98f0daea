// A shared library of tests: it links the whole runner, thread-local state included.
#include <testrun/testrun.hpp>

int plugin_sum(int a, int b) { return a + b; }

TESTRUN_TEST(plugin_adds) { CHECK_EQ(plugin_sum(2, 2), 4); }

int run_plugin_tests() { return testrun::run_registered_tests(); }
