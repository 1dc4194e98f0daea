#pragma once
// Checks for test bodies. A failed check reports its failure text at the position where the
// check is written: the line, the column of the macro's name, and the file
// TESTRUN_SOURCE_PATH, which a test source may define before including this header to report
// a path of its own choosing (it defaults to the compiler's file name).
//
// Every check exists in two families. TESTRUN_CHECK... stops the body with a panic;
// TESTRUN_SOFT_CHECK... records the failure and lets the body go on, which then fails when
// it returns, with every recorded failure in order (see check_failures.hpp).
//
//   CHECK(condition[, message])       "assertion failed: {condition as written}[: {message}]";
//                                     a comparison (== != < <= > >=) as the condition adds
//                                     "\n  left: {debug text}\n right: {debug text}"
//   CHECK_EQ(left, right[, message])  "assertion `left == right` failed[: {message}]\n"
//                                     "  left: {debug text}\n right: {debug text}"
//   CHECK_NE, CHECK_LT, CHECK_LE, CHECK_GT, CHECK_GE
//                                     the same with != < <= > >=
//   CHECK_NEAR(left, right, tolerance[, message])
//                                     "assertion `|left - right| <= {tolerance}` failed..."
//   CHECK_NEAR_REL(left, right, tolerance[, message])
//                                     "assertion `|left - right| <= {tolerance} *
//                                     max(|left|, |right|)` failed..."
//   CHECK_THROWS(expression)          it throws (or panics)
//   CHECK_THROWS_AS(expression, Type) it throws a Type
//   CHECK_THROWS_WITH(expression, text)
//                                     it throws a std::exception whose what(), or panics with
//                                     a message, that contains text
//   CHECK_NOTHROW(expression)         it throws nothing; its panics go on as they are
//   CHECKED_INDEX(sequence, index)    the element, or a panic "index out of bounds: the len
//                                     is {len} but the index is {index}" (stops in both)
//   INFO(parts...)                    a context message for every failure while in scope
//
// The exception checks fail with "assertion `expression throws...` failed\n expression:
// {as written}\n      threw: {what it threw, or nothing}". A check's message is a text: a
// second argument of CHECK that is not one does not compile. A C string compared with
// CHECK_EQ and its kin compares by its characters (CHECK(a == b) keeps the operator's own
// meaning). Integers of different signedness compare by value in every check.
//
// Values are shown through checks::debug_text_of (see debug_text.hpp for showing your own
// types). Every check is also available without the TESTRUN_ prefix (CHECK, SOFT_CHECK_EQ,
// INFO, ...) unless TESTRUN_NO_SHORT_MACROS is defined before this header is included, for
// files that use another library's CHECK.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "testrun/checks/check_failures.hpp"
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

#define TESTRUN_DETAIL_CONCAT_INNER(a, b) a##b
#define TESTRUN_DETAIL_CONCAT(a, b) TESTRUN_DETAIL_CONCAT_INNER(a, b)
#define TESTRUN_DETAIL_STOP ::testrun::checks::OnFailure::Stop
#define TESTRUN_DETAIL_GO_ON ::testrun::checks::OnFailure::Continue

// `Decomposer{} <= a == b` is (Decomposer{} <= a) == b on purpose, which -Wparentheses
// would question in every check.
#define TESTRUN_DETAIL_CONDITION(mode, ...)                                                                    \
  do {                                                                                                         \
    _Pragma("GCC diagnostic push")                                                                             \
        _Pragma("GCC diagnostic ignored \"-Wparentheses\"")::testrun::checks::check_detail::check_condition(   \
            mode, #__VA_ARGS__, TESTRUN_HERE(), ::testrun::checks::check_detail::Decomposer{} <= __VA_ARGS__); \
    _Pragma("GCC diagnostic pop")                                                                              \
  } while (false)

#define TESTRUN_DETAIL_COMPARE(mode, op, left, right, ...)                             \
  ::testrun::checks::check_detail::check_compare<::testrun::checks::check_detail::op>( \
      mode, (left), (right), TESTRUN_HERE() __VA_OPT__(, ) __VA_ARGS__)

#define TESTRUN_DETAIL_NEAR(mode, bound, left, right, tolerance, ...)                                               \
  ::testrun::checks::check_detail::check_near(mode, ::testrun::checks::check_detail::Bound::bound, (left), (right), \
                                              (tolerance), TESTRUN_HERE() __VA_OPT__(, ) __VA_ARGS__)

#define TESTRUN_DETAIL_THROWS(mode, ...)         \
  ::testrun::checks::check_detail::check_throws( \
      mode, [&] { static_cast<void>(__VA_ARGS__); }, #__VA_ARGS__, TESTRUN_HERE())

#define TESTRUN_DETAIL_THROWS_AS(mode, expression, type)  \
  ::testrun::checks::check_detail::check_throws_as<type>( \
      mode, [&] { static_cast<void>(expression); }, #expression, #type, TESTRUN_HERE())

#define TESTRUN_DETAIL_THROWS_WITH(mode, expression, text) \
  ::testrun::checks::check_detail::check_throws_with(      \
      mode, [&] { static_cast<void>(expression); }, #expression, (text), TESTRUN_HERE())

#define TESTRUN_DETAIL_NOTHROW(mode, ...)         \
  ::testrun::checks::check_detail::check_nothrow( \
      mode, [&] { static_cast<void>(__VA_ARGS__); }, #__VA_ARGS__, TESTRUN_HERE())

#define TESTRUN_CHECK(...) TESTRUN_DETAIL_CONDITION(TESTRUN_DETAIL_STOP, __VA_ARGS__)
#define TESTRUN_CHECK_EQ(left, right, ...) TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_STOP, Equal, left, right, __VA_ARGS__)
#define TESTRUN_CHECK_NE(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_STOP, NotEqual, left, right, __VA_ARGS__)
#define TESTRUN_CHECK_LT(left, right, ...) TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_STOP, Less, left, right, __VA_ARGS__)
#define TESTRUN_CHECK_LE(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_STOP, LessEqual, left, right, __VA_ARGS__)
#define TESTRUN_CHECK_GT(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_STOP, Greater, left, right, __VA_ARGS__)
#define TESTRUN_CHECK_GE(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_STOP, GreaterEqual, left, right, __VA_ARGS__)
#define TESTRUN_CHECK_NEAR(left, right, tolerance, ...) \
  TESTRUN_DETAIL_NEAR(TESTRUN_DETAIL_STOP, Absolute, left, right, tolerance, __VA_ARGS__)
#define TESTRUN_CHECK_NEAR_REL(left, right, tolerance, ...) \
  TESTRUN_DETAIL_NEAR(TESTRUN_DETAIL_STOP, Relative, left, right, tolerance, __VA_ARGS__)
#define TESTRUN_CHECK_THROWS(...) TESTRUN_DETAIL_THROWS(TESTRUN_DETAIL_STOP, __VA_ARGS__)
#define TESTRUN_CHECK_THROWS_AS(expression, type) TESTRUN_DETAIL_THROWS_AS(TESTRUN_DETAIL_STOP, expression, type)
#define TESTRUN_CHECK_THROWS_WITH(expression, text) TESTRUN_DETAIL_THROWS_WITH(TESTRUN_DETAIL_STOP, expression, text)
#define TESTRUN_CHECK_NOTHROW(...) TESTRUN_DETAIL_NOTHROW(TESTRUN_DETAIL_STOP, __VA_ARGS__)

#define TESTRUN_SOFT_CHECK(...) TESTRUN_DETAIL_CONDITION(TESTRUN_DETAIL_GO_ON, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_EQ(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_GO_ON, Equal, left, right, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_NE(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_GO_ON, NotEqual, left, right, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_LT(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_GO_ON, Less, left, right, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_LE(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_GO_ON, LessEqual, left, right, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_GT(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_GO_ON, Greater, left, right, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_GE(left, right, ...) \
  TESTRUN_DETAIL_COMPARE(TESTRUN_DETAIL_GO_ON, GreaterEqual, left, right, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_NEAR(left, right, tolerance, ...) \
  TESTRUN_DETAIL_NEAR(TESTRUN_DETAIL_GO_ON, Absolute, left, right, tolerance, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_NEAR_REL(left, right, tolerance, ...) \
  TESTRUN_DETAIL_NEAR(TESTRUN_DETAIL_GO_ON, Relative, left, right, tolerance, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_THROWS(...) TESTRUN_DETAIL_THROWS(TESTRUN_DETAIL_GO_ON, __VA_ARGS__)
#define TESTRUN_SOFT_CHECK_THROWS_AS(expression, type) TESTRUN_DETAIL_THROWS_AS(TESTRUN_DETAIL_GO_ON, expression, type)
#define TESTRUN_SOFT_CHECK_THROWS_WITH(expression, text) \
  TESTRUN_DETAIL_THROWS_WITH(TESTRUN_DETAIL_GO_ON, expression, text)
#define TESTRUN_SOFT_CHECK_NOTHROW(...) TESTRUN_DETAIL_NOTHROW(TESTRUN_DETAIL_GO_ON, __VA_ARGS__)

#define TESTRUN_CHECKED_INDEX(sequence, index) \
  ::testrun::checks::check_detail::element_at((sequence), (index), TESTRUN_HERE())

#define TESTRUN_INFO(...)                                                                       \
  const ::testrun::checks::ScopedContext TESTRUN_DETAIL_CONCAT(testrun_context_, __COUNTER__) { \
    ::testrun::checks::context_text(__VA_ARGS__)                                                \
  }

#ifndef TESTRUN_NO_SHORT_MACROS
#define CHECK(...) TESTRUN_CHECK(__VA_ARGS__)
#define CHECK_EQ(...) TESTRUN_CHECK_EQ(__VA_ARGS__)
#define CHECK_NE(...) TESTRUN_CHECK_NE(__VA_ARGS__)
#define CHECK_LT(...) TESTRUN_CHECK_LT(__VA_ARGS__)
#define CHECK_LE(...) TESTRUN_CHECK_LE(__VA_ARGS__)
#define CHECK_GT(...) TESTRUN_CHECK_GT(__VA_ARGS__)
#define CHECK_GE(...) TESTRUN_CHECK_GE(__VA_ARGS__)
#define CHECK_NEAR(...) TESTRUN_CHECK_NEAR(__VA_ARGS__)
#define CHECK_NEAR_REL(...) TESTRUN_CHECK_NEAR_REL(__VA_ARGS__)
#define CHECK_THROWS(...) TESTRUN_CHECK_THROWS(__VA_ARGS__)
#define CHECK_THROWS_AS(...) TESTRUN_CHECK_THROWS_AS(__VA_ARGS__)
#define CHECK_THROWS_WITH(...) TESTRUN_CHECK_THROWS_WITH(__VA_ARGS__)
#define CHECK_NOTHROW(...) TESTRUN_CHECK_NOTHROW(__VA_ARGS__)
#define SOFT_CHECK(...) TESTRUN_SOFT_CHECK(__VA_ARGS__)
#define SOFT_CHECK_EQ(...) TESTRUN_SOFT_CHECK_EQ(__VA_ARGS__)
#define SOFT_CHECK_NE(...) TESTRUN_SOFT_CHECK_NE(__VA_ARGS__)
#define SOFT_CHECK_LT(...) TESTRUN_SOFT_CHECK_LT(__VA_ARGS__)
#define SOFT_CHECK_LE(...) TESTRUN_SOFT_CHECK_LE(__VA_ARGS__)
#define SOFT_CHECK_GT(...) TESTRUN_SOFT_CHECK_GT(__VA_ARGS__)
#define SOFT_CHECK_GE(...) TESTRUN_SOFT_CHECK_GE(__VA_ARGS__)
#define SOFT_CHECK_NEAR(...) TESTRUN_SOFT_CHECK_NEAR(__VA_ARGS__)
#define SOFT_CHECK_NEAR_REL(...) TESTRUN_SOFT_CHECK_NEAR_REL(__VA_ARGS__)
#define SOFT_CHECK_THROWS(...) TESTRUN_SOFT_CHECK_THROWS(__VA_ARGS__)
#define SOFT_CHECK_THROWS_AS(...) TESTRUN_SOFT_CHECK_THROWS_AS(__VA_ARGS__)
#define SOFT_CHECK_THROWS_WITH(...) TESTRUN_SOFT_CHECK_THROWS_WITH(__VA_ARGS__)
#define SOFT_CHECK_NOTHROW(...) TESTRUN_SOFT_CHECK_NOTHROW(__VA_ARGS__)
#define CHECKED_INDEX(...) TESTRUN_CHECKED_INDEX(__VA_ARGS__)
#define INFO(...) TESTRUN_INFO(__VA_ARGS__)
#endif

namespace testrun::checks::check_detail {

// Integers of different signedness compare by value, so `CHECK_EQ(list.size(), 1)` means
// what it says; characters take part as the integers they promote to.
template <class T>
concept plain_integer = std::integral<T> && !std::same_as<T, bool>;

template <plain_integer T>
constexpr auto as_integer(T value) {
  if constexpr (character_type<T>) {
    return +value;
  } else {
    return value;
  }
}

struct Equal {
  static constexpr std::string_view SYMBOL = "==";
  template <class L, class R>
  static bool apply(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
      return std::cmp_equal(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left == right);
    }
  }
};
struct NotEqual {
  static constexpr std::string_view SYMBOL = "!=";
  template <class L, class R>
  static bool apply(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
      return std::cmp_not_equal(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left != right);
    }
  }
};
struct Less {
  static constexpr std::string_view SYMBOL = "<";
  template <class L, class R>
  static bool apply(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
      return std::cmp_less(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left < right);
    }
  }
};
struct LessEqual {
  static constexpr std::string_view SYMBOL = "<=";
  template <class L, class R>
  static bool apply(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
      return std::cmp_less_equal(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left <= right);
    }
  }
};
struct Greater {
  static constexpr std::string_view SYMBOL = ">";
  template <class L, class R>
  static bool apply(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
      return std::cmp_greater(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left > right);
    }
  }
};
struct GreaterEqual {
  static constexpr std::string_view SYMBOL = ">=";
  template <class L, class R>
  static bool apply(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
      return std::cmp_greater_equal(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left >= right);
    }
  }
};

// A C string: a pointer to char or a char array (a string literal).
template <class T>
concept c_string = (std::is_pointer_v<T> && std::same_as<std::remove_cv_t<std::remove_pointer_t<T>>, char>) ||
                   (std::is_array_v<T> && std::same_as<std::remove_cv_t<std::remove_extent_t<T>>, char>);

// Absent for a null pointer; an array ends at its first NUL or its end.
template <c_string T>
std::optional<std::string_view> c_string_view(const T& text) {
  if constexpr (std::is_pointer_v<T>) {
    if (text == nullptr) return std::nullopt;
    return std::string_view(text);
  } else {
    std::size_t length = 0;
    while (length < std::extent_v<T> && text[length] != '\0') ++length;
    return std::string_view(text, length);
  }
}

// The comparison of CHECK_EQ and its kin: two C strings by their characters.
template <class Op, class L, class R>
bool compare_values(const L& left, const R& right) {
  if constexpr (c_string<L> && c_string<R>) {
    return Op::apply(c_string_view(left), c_string_view(right));
  } else {
    return Op::apply(left, right);
  }
}

// The comparison written in CHECK(a OP b): the operator's own meaning, except for integers
// (by value) and a pointer beside an integer, which can only be a null pointer constant
// such as NULL.
template <class Op, class L, class R>
bool compare_as_written(const L& left, const R& right) {
  if constexpr (std::is_pointer_v<L> && std::integral<R>) {
    return Op::apply(static_cast<const volatile void*>(left),
                     reinterpret_cast<const volatile void*>(static_cast<std::uintptr_t>(right)));
  } else if constexpr (std::integral<L> && std::is_pointer_v<R>) {
    return Op::apply(reinterpret_cast<const volatile void*>(static_cast<std::uintptr_t>(left)),
                     static_cast<const volatile void*>(right));
  } else {
    return Op::apply(left, right);
  }
}

template <class L, class R>
struct BinaryExpression {
  const L& left;
  const R& right;
  std::string_view symbol;
  bool result;

  explicit operator bool() const { return result; }
};

// The left operand of the condition, until an operator of lower precedence than <= meets it.
template <class L>
struct Operand {
  const L& value;

  explicit operator bool() const { return static_cast<bool>(value); }

  template <class Op, class R>
  BinaryExpression<L, R> apply(const R& right) const {
    return {value, right, Op::SYMBOL, compare_as_written<Op>(value, right)};
  }
  template <class R>
  BinaryExpression<L, R> operator==(const R& right) const {
    return apply<Equal>(right);
  }
  template <class R>
  BinaryExpression<L, R> operator!=(const R& right) const {
    return apply<NotEqual>(right);
  }
  template <class R>
  BinaryExpression<L, R> operator<(const R& right) const {
    return apply<Less>(right);
  }
  template <class R>
  BinaryExpression<L, R> operator<=(const R& right) const {
    return apply<LessEqual>(right);
  }
  template <class R>
  BinaryExpression<L, R> operator>(const R& right) const {
    return apply<Greater>(right);
  }
  template <class R>
  BinaryExpression<L, R> operator>=(const R& right) const {
    return apply<GreaterEqual>(right);
  }
  // `a & b`, `a | b`, `a ^ b` bind looser than the comparisons: their value is the
  // condition, shown without operands.
  template <class R>
  auto operator&(const R& right) const -> decltype(value & right) {
    return value & right;
  }
  template <class R>
  auto operator|(const R& right) const -> decltype(value | right) {
    return value | right;
  }
  template <class R>
  auto operator^(const R& right) const -> decltype(value ^ right) {
    return value ^ right;
  }
};

struct Decomposer {
  template <class L>
  friend Operand<L> operator<=(Decomposer, const L& value) {
    return {value};
  }
};

// The condition's part of `condition, message` as written.
std::string_view condition_part(std::string_view written);

// "assertion failed: {condition}[: {message}]", and the operands' lines for a comparison.
std::string condition_failure_text(std::string_view condition, std::optional<std::string_view> message,
                                   std::optional<std::pair<std::string, std::string>> operands);

template <class E>
bool holds(const E& outcome) {
  return static_cast<bool>(outcome);
}

template <class E>
std::optional<std::pair<std::string, std::string>> operands_of(const E&) {
  return std::nullopt;
}

template <class L, class R>
std::optional<std::pair<std::string, std::string>> operands_of(const BinaryExpression<L, R>& outcome) {
  return std::pair{debug_text_of(outcome.left), debug_text_of(outcome.right)};
}

template <class E>
void check_condition(OnFailure mode, std::string_view written, PanicLocation where, const E& outcome) {
  if (!holds(outcome))
    report_check_failure(mode, condition_failure_text(written, std::nullopt, operands_of(outcome)), where);
}

// The second argument is the failure message; anything else there does not compile.
template <class E, class M>
requires std::convertible_to<const M&, std::string_view>
void check_condition(OnFailure mode, std::string_view written, PanicLocation where, const E& outcome,
                     const M& message) {
  if (!holds(outcome)) {
    report_check_failure(
        mode, condition_failure_text(condition_part(written), std::string_view(message), operands_of(outcome)), where);
  }
}

template <class Op, class L, class R>
void check_compare(OnFailure mode, const L& left, const R& right, PanicLocation where,
                   std::optional<std::string_view> message = std::nullopt) {
  if (!compare_values<Op>(left, right)) {
    report_check_failure(mode, comparison_failure_text(Op::SYMBOL, debug_text_of(left), debug_text_of(right), message),
                         where);
  }
}

enum class Bound : std::uint8_t { Absolute, Relative };

// "|left - right| <= {tolerance}" or "... * max(|left|, |right|)".
std::string near_condition(Bound bound, std::string_view tolerance_text);
// The failure text of a tolerance that is negative or not a number.
std::string invalid_tolerance_text(std::string_view tolerance_text);

// Equal values are always near, so are two equal infinities; a NaN never is.
template <class L, class R, class T>
requires std::is_arithmetic_v<L> && std::is_arithmetic_v<R> && std::is_arithmetic_v<T>
void check_near(OnFailure mode, Bound bound, const L& left, const R& right, const T& tolerance, PanicLocation where,
                std::optional<std::string_view> message = std::nullopt) {
  const auto limit = static_cast<long double>(tolerance);
  if (!(limit >= 0)) {
    report_check_failure(mode, invalid_tolerance_text(debug_text_of(tolerance)), where);
    return;
  }
  const auto l = static_cast<long double>(left);
  const auto r = static_cast<long double>(right);
  if (l == r) return;
  const long double difference = l > r ? l - r : r - l;
  long double allowed = limit;
  if (bound == Bound::Relative) {
    const long double l_size = l < 0 ? -l : l;
    const long double r_size = r < 0 ? -r : r;
    allowed = limit * (l_size > r_size ? l_size : r_size);
  }
  if (difference <= allowed) return;
  report_check_failure(mode,
                       check_failure_text(near_condition(bound, debug_text_of(tolerance)), debug_text_of(left),
                                          debug_text_of(right), message),
                       where);
}

// What an exception check saw thrown.
struct Thrown {
  std::string description;          // "std::invalid_argument: \"bad\"", "panic: \"...\"", ...
  std::optional<std::string> text;  // what() of a std::exception, a panic's message
};

// Inside a handler: what is being handled. A Panic counts as caught.
Thrown describe_current_exception();

// "assertion `{condition}` failed\n expression: {written}\n      threw: {threw}".
std::string throws_failure_text(std::string_view condition, std::string_view written, std::string_view threw);

template <class Body>
void check_throws(OnFailure mode, Body&& body, std::string_view written, PanicLocation where) {
  try {
    body();
  } catch (...) {
    (void)describe_current_exception();
    return;
  }
  report_check_failure(mode, throws_failure_text("expression throws", written, "nothing"), where);
}

template <class Expected, class Body>
void check_throws_as(OnFailure mode, Body&& body, std::string_view written, std::string_view type_written,
                     PanicLocation where) {
  std::string threw = "nothing";
  try {
    body();
  } catch (const Expected&) {
    if constexpr (std::same_as<std::remove_cvref_t<Expected>, Panic>) panic_caught();
    return;
  } catch (...) {
    threw = describe_current_exception().description;
  }
  report_check_failure(mode, throws_failure_text("expression throws " + std::string(type_written), written, threw),
                       where);
}

template <class Body>
void check_throws_with(OnFailure mode, Body&& body, std::string_view written, std::string_view expected,
                       PanicLocation where) {
  std::optional<Thrown> thrown;
  try {
    body();
  } catch (...) {
    thrown = describe_current_exception();
  }
  if (thrown && thrown->text && thrown->text->find(expected) != std::string::npos) return;
  report_check_failure(mode,
                       throws_failure_text("expression throws a message containing " + debug_text(expected), written,
                                           thrown ? thrown->description : "nothing"),
                       where);
}

// A panic inside is no exception of the code under test: it goes on, already reported.
template <class Body>
void check_nothrow(OnFailure mode, Body&& body, std::string_view written, PanicLocation where) {
  std::optional<Thrown> thrown;
  try {
    body();
  } catch (const Panic&) {
    throw;
  } catch (...) {
    thrown = describe_current_exception();
  }
  if (thrown)
    report_check_failure(mode, throws_failure_text("expression throws nothing", written, thrown->description), where);
}

template <class Sequence>
decltype(auto) element_at(Sequence& sequence, std::size_t index, PanicLocation where) {
  const auto length = static_cast<std::size_t>(std::size(sequence));
  if (index >= length) panic(index_failure_text(length, index), where);
  return sequence[index];
}

}  // namespace testrun::checks::check_detail
