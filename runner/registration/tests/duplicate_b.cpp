// Two files that register the same name: an error when the program starts.
#include "testrun/testrun.hpp"

TESTRUN_TEST(same_name) {}
