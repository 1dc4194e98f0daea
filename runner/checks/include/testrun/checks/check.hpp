#pragma once
// Checks for test bodies. A failed check panics (checks::panic) with its assertion text and
// the position where the check is written: the line, the column of the macro's name, and
// the file TESTRUN_SOURCE_PATH, which a test source may define before including this header
// to report a path of its own choosing (it defaults to the compiler's file name).
//
//   CHECK(condition)                  "assertion failed: {condition as written}"
//   CHECK_EQ(left, right[, message])  "assertion `left == right` failed[: {message}]\n"
//                                     "  left: {debug text}\n right: {debug text}"
//   CHECK_NE(left, right[, message])  the same with "!="
//   CHECKED_INDEX(sequence, index)    the element, or "index out of bounds: the len is {len}
//                                     but the index is {index}"
//
// Values are shown through checks::debug_text_of (see debug_text.hpp).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "testrun/checks/debug_text.hpp"
#include "testrun/checks/panic.hpp"

// Where the expanding macro stands: with g++ the line and the column of the outermost
// macro invocation's name, which the registered tests' reported positions rely on. g++ 12
// lacks __builtin_COLUMN; clang 14 over libstdc++ 12 (fuzz builds only) lacks
// std::source_location, and its columns point at the invocation's closing parenthesis.
#if defined(__cpp_lib_source_location)
#define TESTRUN_HERE_FILE() (::std::source_location::current().file_name())
#define TESTRUN_HERE_LINE() (::std::source_location::current().line())
#define TESTRUN_HERE_COLUMN() (::std::source_location::current().column())
#else
#define TESTRUN_HERE_FILE() (__builtin_FILE())
#define TESTRUN_HERE_LINE() (static_cast<::std::uint32_t>(__builtin_LINE()))
#define TESTRUN_HERE_COLUMN() (static_cast<::std::uint32_t>(__builtin_COLUMN()))
#endif

#ifndef TESTRUN_SOURCE_PATH
#define TESTRUN_SOURCE_PATH TESTRUN_HERE_FILE()
#endif

#define TESTRUN_HERE() \
  (::testrun::checks::PanicLocation{TESTRUN_SOURCE_PATH, TESTRUN_HERE_LINE(), TESTRUN_HERE_COLUMN()})

#define CHECK(...)                                                                   \
  do {                                                                               \
    if (!static_cast<bool>(__VA_ARGS__)) {                                           \
      ::testrun::checks::check_detail::fail_condition(#__VA_ARGS__, TESTRUN_HERE()); \
    }                                                                                \
  } while (false)

#define CHECK_EQ(left, right, ...) \
  ::testrun::checks::check_detail::check_equal((left), (right), TESTRUN_HERE() __VA_OPT__(, ) __VA_ARGS__)

#define CHECK_NE(left, right, ...) \
  ::testrun::checks::check_detail::check_not_equal((left), (right), TESTRUN_HERE() __VA_OPT__(, ) __VA_ARGS__)

#define CHECKED_INDEX(sequence, index) ::testrun::checks::check_detail::element_at((sequence), (index), TESTRUN_HERE())

namespace testrun::checks::check_detail {

// Integers of different signedness compare by value, so `CHECK_EQ(list.size(), 1)` means
// what it says.
template <class T>
concept plain_integer =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
    !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

template <class L, class R>
bool values_equal(const L& left, const R& right) {
  if constexpr (plain_integer<L> && plain_integer<R>) {
    return std::cmp_equal(left, right);
  } else {
    return static_cast<bool>(left == right);
  }
}

[[noreturn]] inline void fail_condition(std::string_view expression, PanicLocation where) {
  panic(assertion_failure_text(expression), where);
}

template <class L, class R>
[[noreturn]] void fail_comparison(std::string_view op, const L& left, const R& right, PanicLocation where,
                                  std::optional<std::string_view> message) {
  panic(comparison_failure_text(op, debug_text_of(left), debug_text_of(right), message), where);
}

template <class L, class R>
void check_equal(const L& left, const R& right, PanicLocation where,
                 std::optional<std::string_view> message = std::nullopt) {
  if (!values_equal(left, right)) fail_comparison("==", left, right, where, message);
}

template <class L, class R>
void check_not_equal(const L& left, const R& right, PanicLocation where,
                     std::optional<std::string_view> message = std::nullopt) {
  if (values_equal(left, right)) fail_comparison("!=", left, right, where, message);
}

template <class Sequence>
decltype(auto) element_at(Sequence& sequence, std::size_t index, PanicLocation where) {
  const auto length = static_cast<std::size_t>(std::size(sequence));
  if (index >= length) panic(index_failure_text(length, index), where);
  return sequence[index];
}

}  // namespace testrun::checks::check_detail
