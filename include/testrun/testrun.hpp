#pragma once
// Everything a test file needs: self-registering tests and benchmarks, fixtures, table and
// typed tests, suites and run-time skips (registration.hpp); the checks (check.hpp: CHECK,
// CHECK_EQ and the other comparisons, tolerance and exception checks, the SOFT_CHECK family
// that lets the body go on, INFO context, CHECKED_INDEX); panics; and the debug text through
// which checks show values (detail/debug_writer.hpp: overload `std::string debug_text(const T&)`
// beside your type to show it your way; debug_text.hpp has debug_text_of for
// composing one). Every check macro also has a TESTRUN_ form; define
// TESTRUN_NO_SHORT_MACROS before including this header to keep only those. Link
// testrun::main for a ready main(), or call testrun::run_registered_tests() from your own.
//
// It includes next to no standard header, so that a test file costs little to compile:
// include what your tests use (<string>, <vector>, ...) yourself.
#include "testrun/bencher.hpp"
#include "testrun/check.hpp"
#include "testrun/detail/debug_writer.hpp"
#include "testrun/panic.hpp"
#include "testrun/registration.hpp"
