#pragma once
// Number and time formats shared by every sink, so that a time or a count reads the same
// in every report.
#include <cstdint>
#include <string>
#include <string_view>

#include "testrun/model/test_case.hpp"

namespace testrun::reports {

// Whole seconds plus nanoseconds divided by 1e9.
double seconds_of(model::Duration duration);

// The value with exactly `digits` digits after the decimal point, rounded to nearest.
std::string fixed_decimal(double value, int digits);

// A test's execution time: three decimals and "s" ("0.004s").
std::string format_test_time(model::Duration duration);

// A whole run's time: two decimals and "s" ("0.31s").
std::string format_run_time(model::Duration duration);

// Plain decimal notation, never an exponent, with the fewest digits that read back as the
// same double; a whole number has no decimal point (1, 0.25, 0.0015).
std::string shortest_decimal(double value);

// Thousands separators for a non-negative value and two decimals: 1234567.891 gives
// "1,234,567.89", 999.5 gives "999.50", 1000 gives "1,000.00".
std::string with_thousands(double value);

// "{median} ns/iter (+/- {max - min})", the median right-aligned in 14 columns, followed
// by " = {mb} MB/s" when the throughput is not 0.
std::string bench_text(const model::BenchSummary& summary);

// The name followed by spaces up to `width` when its fill is Right and it is shorter;
// otherwise the name unchanged (never cut). Width counts Unicode scalar values.
std::string filled_name(const model::TestCase& test, std::uint64_t width);
// The same, appended to `out`.
void append_filled_name(std::string& out, const model::TestCase& test, std::uint64_t width);

}  // namespace testrun::reports
