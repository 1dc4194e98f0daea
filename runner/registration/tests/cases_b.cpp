// Registered cases for the registration tests, in two files and out of name order.
#include "testrun/testrun.hpp"

TESTRUN_TEST(beta_panics_as_expected, testrun::should_panic("out of range")) { testrun::panic("value out of range"); }

TESTRUN_TEST(gamma_should_panic_but_passes, testrun::should_panic()) {}
