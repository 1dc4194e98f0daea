#pragma once
// How checks show values in their failure messages. One customisation point: an overload
// `std::string debug_text(const T&)` found by ordinary lookup here or by argument-dependent
// lookup in T's namespace. Check code calls `checks::debug_text_of(value)`.
#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testrun::checks {

// In double quotes; \0 \t \n \r \" \\ for NUL, tab, line feed, carriage return, double quote
// and backslash; any other non-printable character (controls, format characters,
// unassigned and private-use code points, separators other than the space) as \u{hex} in
// lower case; everything else unchanged. Ill-formed UTF-8 is shown as U+FFFD.
std::string debug_text(std::string_view text);
inline std::string debug_text(const std::string& text) { return debug_text(std::string_view(text)); }
inline std::string debug_text(const char* text) { return debug_text(std::string_view(text)); }

// "true" or "false".
std::string debug_text(bool value);

// Decimal digits, with a leading minus sign for negative values.
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
         !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>) std::string debug_text(T value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

template <class T>
std::string debug_text_of(const T& value);

// "None" when absent, else "Some(" + the value's debug text + ")".
template <class T>
std::string debug_text(const std::optional<T>& value) {
  if (!value) return "None";
  return "Some(" + debug_text_of(*value) + ")";
}

// "[" + the elements' debug texts separated by ", " + "]".
template <class T>
std::string debug_text(const std::vector<T>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_text_of(values[i]);
  }
  return out + "]";
}

// The debug text of any value that has an overload (here or beside its type).
template <class T>
std::string debug_text_of(const T& value) {
  return debug_text(value);
}

// "assertion failed: {expression}" for a failed plain check.
std::string assertion_failure_text(std::string_view expression);

// "assertion `left {op} right` failed[: {message}]\n  left: {left}\n right: {right}" for a
// failed comparing check.
std::string comparison_failure_text(std::string_view op, std::string_view left_text, std::string_view right_text,
                                    std::optional<std::string_view> message = std::nullopt);

// "index out of bounds: the len is {length} but the index is {index}".
std::string index_failure_text(std::size_t length, std::size_t index);

}  // namespace testrun::checks
