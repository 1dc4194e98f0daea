/*
 * Formats source positions as file:line:column, such as "a.cpp:12:5".
 */
#include "testrun/checks/position_text.hpp"

#include <charconv>

namespace testrun::checks {

std::string decimal_text(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars always has room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

std::string position_text(std::string_view file, std::uint64_t line, std::uint64_t column) {
  std::string text(file);
  text += ':';
  text += decimal_text(line);
  text += ':';
  text += decimal_text(column);
  return text;
}

}  // namespace testrun::checks
