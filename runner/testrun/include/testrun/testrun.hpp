#pragma once
// Everything a test file needs: self-registering tests and benchmarks, fixtures, table and
// typed tests, suites and run-time skips (registration.hpp), the check macros (CHECK,
// CHECK_EQ, CHECK_NE, CHECKED_INDEX), panics, and the debug text through which checks show
// values (overload `std::string debug_text(const T&)` beside your type to show it your way).
// Link testrun::main for a ready main(), or call testrun::run_registered_tests() from your
// own.
#include "testrun/checks/check.hpp"
#include "testrun/checks/debug_text.hpp"
#include "testrun/checks/panic.hpp"
#include "testrun/registration.hpp"
#include "testrun/runner/bench.hpp"
