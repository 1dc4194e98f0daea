/*
 * Parses decimal text into an unsigned integer no larger than the caller's max, and words the
 * reasons for failure.
 */
#include "testrun/model/numbers.hpp"

#include <algorithm>

namespace testrun::model {

platform::Expected<std::uint64_t, NumberError> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) {
    return platform::Unexpected(NumberError::Empty);
  }
  std::string_view digits = text;
  // One leading plus is allowed; "+" alone, "++1", "-1" and " 1" are invalid digits.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
  }
  const bool all_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!all_digits) {
    return platform::Unexpected(NumberError::InvalidDigit);
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never wraps. With max 255 and value 25, digit 5 passes
    // (250 / 10 = 25) but 6 does not (249 / 10 = 24).
    if (value > (max - digit) / 10) {
      return platform::Unexpected(NumberError::TooLarge);
    }
    value = value * 10 + digit;
  }
  return value;
}

std::string_view number_error_reason(NumberError error) {
  switch (error) {
    case NumberError::Empty:
      return "cannot parse integer from empty string";
    case NumberError::InvalidDigit:
      return "invalid digit found in string";
    case NumberError::TooLarge:
      return "number too large to fit in target type";
  }
  return "invalid digit found in string";
}

}  // namespace testrun::model
