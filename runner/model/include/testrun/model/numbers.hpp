#pragma once
// Reading the unsigned decimal numbers that options and environment variables carry.
#include <cstdint>
#include <limits>
#include <string_view>

#include "testrun/platform/expected.hpp"

namespace testrun::model {

enum class NumberError : std::uint8_t { Empty, InvalidDigit, TooLarge };

// Reads one or more decimal digits, optionally after a single "+"; leading zeros are fine.
// Anything else (spaces, "-", a lone "+") is InvalidDigit, an empty text is Empty, and a
// value above max is TooLarge. A text with a stray character is InvalidDigit even when its
// digits alone would also be too large.
platform::Expected<std::uint64_t, NumberError> parse_unsigned(
    std::string_view text, std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

// The reason text shown in option messages, for example "invalid digit found in string".
std::string_view number_error_reason(NumberError error);

}  // namespace testrun::model
