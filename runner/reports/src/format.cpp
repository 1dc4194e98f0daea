/*
 * Turns durations, benchmark figures and test names into the text that reports show. The number
 * formatters go through std::to_chars, and the time and thousands forms build on fixed_decimal, so
 * their rounding is decided there.
 */
#include "testrun/reports/internal/format.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "testrun/text/utf8.hpp"

namespace testrun::reports {

// Splits the nanoseconds as integers before converting: 1'500'000'000 gives 1 + 0.5 = 1.5.
double seconds_of(model::Duration duration) {
  const auto count = duration.count();
  const auto whole = count / 1'000'000'000;
  const auto nanos = count % 1'000'000'000;
  return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

// std::to_chars, not printf: a test's setlocale must not turn the point into a comma.
std::string fixed_decimal(double value, int digits) {
  // 310 integer digits cover the largest double; the rest is room for the decimals.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
  // Too many digits for the buffer give an empty string, not a cut number.
  if (result.ec != std::errc()) return {};
  return std::string(buffer.data(), result.ptr);
}

// 4'200'000 ns is 0.0042 s and shows as "0.004s".
std::string format_test_time(model::Duration duration) { return fixed_decimal(seconds_of(duration), 3) + "s"; }

std::string format_run_time(model::Duration duration) { return fixed_decimal(seconds_of(duration), 2) + "s"; }

// Without a precision, std::to_chars writes the fewest digits that read back as the same double,
// so 0.5 stays "0.5". Even the smallest doubles, with over 300 leading zeros, fit the buffer.
std::string shortest_decimal(double value) {
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

namespace {

// The integer part of a non-negative value, at least `min_digits` wide with leading zeros.
std::string integer_part(double value, int min_digits) {
  // Truncated first because fixed_decimal rounds: 1.9 would otherwise become "2" while its
  // remainder is printed again in the next group.
  std::string digits = fixed_decimal(std::trunc(value), 0);
  if (digits.size() < static_cast<std::size_t>(min_digits)) {
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  }
  return digits;
}

}  // namespace

// Peels off groups from the billions down. 1005.5 gives "1,", leaves 5.5, and ends as "1,005.50".
// Nothing splits above the billions, so that group can have more than three digits.
std::string with_thousands(double value) {
  std::string out;
  bool started = false;
  for (const double power : {1e9, 1e6, 1e3}) {
    if (started) {
      out += integer_part(value / power, 3) + ",";
    } else if (value / power >= 1) {
      out += integer_part(value / power, 1) + ",";
      started = true;
    }
    value = std::fmod(value, power);
  }
  std::string rest = fixed_decimal(value, 2);
  // Six characters are three integer digits, the point and two decimals; the zeros are needed only
  // after a larger group.
  if (started && rest.size() < 6) rest.insert(0, 6 - rest.size(), '0');
  return out + rest;
}

std::string bench_text(const model::BenchSummary& summary) {
  std::string median = with_thousands(summary.median);
  // Right-aligns medians in 14 columns; a longer one is kept whole.
  if (median.size() < 14) median.insert(0, 14 - median.size(), ' ');
  std::string text = median + " ns/iter (+/- " + with_thousands(summary.max - summary.min) + ")";
  if (summary.mb_s != 0) text += " = " + std::to_string(summary.mb_s) + " MB/s";
  return text;
}

std::string filled_name(const model::TestCase& test, std::uint64_t width) {
  std::string name;
  append_filled_name(name, test, width);
  return name;
}

void append_filled_name(std::string& out, const model::TestCase& test, std::uint64_t width) {
  out += test.name;
  if (test.name_fill == model::NameFill::Right) {
    // The length comes from scalar_count, not size(), so multi-byte characters do not shorten the
    // fill.
    const std::uint64_t length = text::scalar_count(test.name);
    // The check also keeps the unsigned subtraction from wrapping when the name is longer than
    // width.
    if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  }
}

}  // namespace testrun::reports
