#pragma once
// Checks for test bodies. A failed check reports its failure text at the position where the
// check is written: the line and the column of the macro's name under g++ and clang++ alike
// (written inside another function-like macro's arguments, the position the compiler gives
// that macro), and the file TESTRUN_SOURCE_PATH, which a test source may define before
// including this header to report a path of its own choosing (it defaults to the compiler's
// file name).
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
// Values are shown by their debug text (see debug_writer.hpp, also for showing your own
// types). Every check is also available without the TESTRUN_ prefix (CHECK, SOFT_CHECK_EQ,
// INFO, ...) unless TESTRUN_NO_SHORT_MACROS is defined before this header is included, for
// files that use another library's CHECK. The checks are macros without parameters that end
// in one taking the arguments, so a check's name is the check even where no parenthesis
// follows it.
#include <cstddef>
#include <cstdint>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "testrun/detail/check_failures.hpp"
#include "testrun/detail/debug_writer.hpp"
#include "testrun/detail/type_kinds.hpp"
#include "testrun/panic.hpp"

// Where the expanding macro stands. Within a function-like macro's invocation both compilers
// give one place for every token, its own arguments' too, so the position of a name inside
// the parentheses is out of reach: g++ gives the line and column of the outermost macro's
// name, clang++ those of its closing parenthesis. An object-like macro's tokens stand at its
// name under both, which is why every check is one (see TESTRUN_DETAIL_OPEN). clang 14 over
// libstdc++ 12 (fuzz builds) lacks std::source_location, and g++ 12 lacks __builtin_COLUMN.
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

#define TESTRUN_HERE() (::testrun::PanicLocation{TESTRUN_SOURCE_PATH, TESTRUN_HERE_LINE(), TESTRUN_HERE_COLUMN()})

#define TESTRUN_DETAIL_CONCAT_INNER(a, b) a##b
#define TESTRUN_DETAIL_CONCAT(a, b) TESTRUN_DETAIL_CONCAT_INNER(a, b)
#define TESTRUN_DETAIL_STOP ::testrun::detail::OnFailure::Stop
#define TESTRUN_DETAIL_GO_ON ::testrun::detail::OnFailure::Continue

// The text of the last of a check's macro arguments as written, which is its message when
// it has one: the condition's text is then the whole text without it, with nothing to
// parse. Beyond 16 arguments (commas of template arguments count) it is unknown ("").
#define TESTRUN_DETAIL_ARG_65(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, \
                              _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36,  \
                              _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53,  \
                              _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...)                        \
  N
#define TESTRUN_DETAIL_COUNT(...)                                                                                     \
  TESTRUN_DETAIL_ARG_65(                                                                                              \
      __VA_ARGS__, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY,  \
      TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, \
      TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, \
      TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, \
      TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, \
      TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, TESTRUN_MANY, \
      TESTRUN_MANY, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, )
#define TESTRUN_DETAIL_LAST_TEXT(...) \
  TESTRUN_DETAIL_CONCAT(TESTRUN_DETAIL_LAST_, TESTRUN_DETAIL_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define TESTRUN_DETAIL_LAST_TESTRUN_MANY(...) ""
#define TESTRUN_DETAIL_LAST_1(_1) #_1
#define TESTRUN_DETAIL_LAST_2(_1, _2) #_2
#define TESTRUN_DETAIL_LAST_3(_1, _2, _3) #_3
#define TESTRUN_DETAIL_LAST_4(_1, _2, _3, _4) #_4
#define TESTRUN_DETAIL_LAST_5(_1, _2, _3, _4, _5) #_5
#define TESTRUN_DETAIL_LAST_6(_1, _2, _3, _4, _5, _6) #_6
#define TESTRUN_DETAIL_LAST_7(_1, _2, _3, _4, _5, _6, _7) #_7
#define TESTRUN_DETAIL_LAST_8(_1, _2, _3, _4, _5, _6, _7, _8) #_8
#define TESTRUN_DETAIL_LAST_9(_1, _2, _3, _4, _5, _6, _7, _8, _9) #_9
#define TESTRUN_DETAIL_LAST_10(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10) #_10
#define TESTRUN_DETAIL_LAST_11(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11) #_11
#define TESTRUN_DETAIL_LAST_12(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12) #_12
#define TESTRUN_DETAIL_LAST_13(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13) #_13
#define TESTRUN_DETAIL_LAST_14(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14) #_14
#define TESTRUN_DETAIL_LAST_15(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15) #_15
#define TESTRUN_DETAIL_LAST_16(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16) #_16

// A check is an object-like macro, its name, that opens the call with the mode and the
// position and ends in the function-like macro that takes the check's arguments and closes
// the call: the position then comes from the tokens of the name alone, the same under both
// compilers (see TESTRUN_HERE_LINE).
#define TESTRUN_DETAIL_OPEN(function, mode) ::testrun::detail::function(mode, TESTRUN_HERE()

// `Decomposer{} <= a == b` is (Decomposer{} <= a) == b on purpose, which -Wparentheses
// would question in every check.
#define TESTRUN_DETAIL_CONDITION_OPEN(mode)                                          \
  do {                                                                               \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"") \
      TESTRUN_DETAIL_OPEN(check_condition, mode)
#define TESTRUN_DETAIL_CONDITION(...)                                                                     \
  , #__VA_ARGS__, TESTRUN_DETAIL_LAST_TEXT(__VA_ARGS__), ::testrun::detail::Decomposer{} <= __VA_ARGS__); \
  _Pragma("GCC diagnostic pop")                                                                           \
  }                                                                                                       \
  while (false)

#define TESTRUN_DETAIL_COMPARE_OPEN(mode, op) TESTRUN_DETAIL_OPEN(check_compare<::testrun::detail::op>, mode)
#define TESTRUN_DETAIL_COMPARE(left, right, ...) , (left), (right) __VA_OPT__(, ) __VA_ARGS__)

#define TESTRUN_DETAIL_NEAR_OPEN(mode, bound) TESTRUN_DETAIL_OPEN(check_near, mode), ::testrun::detail::Bound::bound
#define TESTRUN_DETAIL_NEAR(left, right, tolerance, ...) , (left), (right), (tolerance)__VA_OPT__(, ) __VA_ARGS__)

#define TESTRUN_DETAIL_THROWS(...) , [&] { static_cast<void>(__VA_ARGS__); }, #__VA_ARGS__)
#define TESTRUN_DETAIL_THROWS_AS(expression, type) \
  , ::testrun::detail::Expecting<type>{}, [&] { static_cast<void>(expression); }, #expression, #type)
#define TESTRUN_DETAIL_THROWS_WITH(expression, text) , [&] { static_cast<void>(expression); }, #expression, (text))

#define TESTRUN_CHECK TESTRUN_DETAIL_CONDITION_OPEN(TESTRUN_DETAIL_STOP) TESTRUN_DETAIL_CONDITION
#define TESTRUN_CHECK_EQ TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_STOP, Equal) TESTRUN_DETAIL_COMPARE
#define TESTRUN_CHECK_NE TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_STOP, NotEqual) TESTRUN_DETAIL_COMPARE
#define TESTRUN_CHECK_LT TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_STOP, Less) TESTRUN_DETAIL_COMPARE
#define TESTRUN_CHECK_LE TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_STOP, LessEqual) TESTRUN_DETAIL_COMPARE
#define TESTRUN_CHECK_GT TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_STOP, Greater) TESTRUN_DETAIL_COMPARE
#define TESTRUN_CHECK_GE TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_STOP, GreaterEqual) TESTRUN_DETAIL_COMPARE
#define TESTRUN_CHECK_NEAR TESTRUN_DETAIL_NEAR_OPEN(TESTRUN_DETAIL_STOP, Absolute) TESTRUN_DETAIL_NEAR
#define TESTRUN_CHECK_NEAR_REL TESTRUN_DETAIL_NEAR_OPEN(TESTRUN_DETAIL_STOP, Relative) TESTRUN_DETAIL_NEAR
#define TESTRUN_CHECK_THROWS TESTRUN_DETAIL_OPEN(check_throws, TESTRUN_DETAIL_STOP) TESTRUN_DETAIL_THROWS
#define TESTRUN_CHECK_THROWS_AS TESTRUN_DETAIL_OPEN(check_throws_as, TESTRUN_DETAIL_STOP) TESTRUN_DETAIL_THROWS_AS
#define TESTRUN_CHECK_THROWS_WITH TESTRUN_DETAIL_OPEN(check_throws_with, TESTRUN_DETAIL_STOP) TESTRUN_DETAIL_THROWS_WITH
#define TESTRUN_CHECK_NOTHROW TESTRUN_DETAIL_OPEN(check_nothrow, TESTRUN_DETAIL_STOP) TESTRUN_DETAIL_THROWS

#define TESTRUN_SOFT_CHECK TESTRUN_DETAIL_CONDITION_OPEN(TESTRUN_DETAIL_GO_ON) TESTRUN_DETAIL_CONDITION
#define TESTRUN_SOFT_CHECK_EQ TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_GO_ON, Equal) TESTRUN_DETAIL_COMPARE
#define TESTRUN_SOFT_CHECK_NE TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_GO_ON, NotEqual) TESTRUN_DETAIL_COMPARE
#define TESTRUN_SOFT_CHECK_LT TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_GO_ON, Less) TESTRUN_DETAIL_COMPARE
#define TESTRUN_SOFT_CHECK_LE TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_GO_ON, LessEqual) TESTRUN_DETAIL_COMPARE
#define TESTRUN_SOFT_CHECK_GT TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_GO_ON, Greater) TESTRUN_DETAIL_COMPARE
#define TESTRUN_SOFT_CHECK_GE TESTRUN_DETAIL_COMPARE_OPEN(TESTRUN_DETAIL_GO_ON, GreaterEqual) TESTRUN_DETAIL_COMPARE
#define TESTRUN_SOFT_CHECK_NEAR TESTRUN_DETAIL_NEAR_OPEN(TESTRUN_DETAIL_GO_ON, Absolute) TESTRUN_DETAIL_NEAR
#define TESTRUN_SOFT_CHECK_NEAR_REL TESTRUN_DETAIL_NEAR_OPEN(TESTRUN_DETAIL_GO_ON, Relative) TESTRUN_DETAIL_NEAR
#define TESTRUN_SOFT_CHECK_THROWS TESTRUN_DETAIL_OPEN(check_throws, TESTRUN_DETAIL_GO_ON) TESTRUN_DETAIL_THROWS
#define TESTRUN_SOFT_CHECK_THROWS_AS TESTRUN_DETAIL_OPEN(check_throws_as, TESTRUN_DETAIL_GO_ON) TESTRUN_DETAIL_THROWS_AS
#define TESTRUN_SOFT_CHECK_THROWS_WITH \
  TESTRUN_DETAIL_OPEN(check_throws_with, TESTRUN_DETAIL_GO_ON) TESTRUN_DETAIL_THROWS_WITH
#define TESTRUN_SOFT_CHECK_NOTHROW TESTRUN_DETAIL_OPEN(check_nothrow, TESTRUN_DETAIL_GO_ON) TESTRUN_DETAIL_THROWS

// The mode is unused: an index out of bounds stops in both families.
#define TESTRUN_CHECKED_INDEX ::testrun::detail::element_at(TESTRUN_HERE() TESTRUN_DETAIL_INDEX
#define TESTRUN_DETAIL_INDEX(sequence, index) , (sequence), (index))

#define TESTRUN_INFO(...) \
  const ::testrun::detail::ScopedContext TESTRUN_DETAIL_CONCAT(testrun_context_, __COUNTER__) { __VA_ARGS__ }

#ifndef TESTRUN_NO_SHORT_MACROS
// Object-like too, so that a short check also stands at its own name.
#define CHECK TESTRUN_CHECK
#define CHECK_EQ TESTRUN_CHECK_EQ
#define CHECK_NE TESTRUN_CHECK_NE
#define CHECK_LT TESTRUN_CHECK_LT
#define CHECK_LE TESTRUN_CHECK_LE
#define CHECK_GT TESTRUN_CHECK_GT
#define CHECK_GE TESTRUN_CHECK_GE
#define CHECK_NEAR TESTRUN_CHECK_NEAR
#define CHECK_NEAR_REL TESTRUN_CHECK_NEAR_REL
#define CHECK_THROWS TESTRUN_CHECK_THROWS
#define CHECK_THROWS_AS TESTRUN_CHECK_THROWS_AS
#define CHECK_THROWS_WITH TESTRUN_CHECK_THROWS_WITH
#define CHECK_NOTHROW TESTRUN_CHECK_NOTHROW
#define SOFT_CHECK TESTRUN_SOFT_CHECK
#define SOFT_CHECK_EQ TESTRUN_SOFT_CHECK_EQ
#define SOFT_CHECK_NE TESTRUN_SOFT_CHECK_NE
#define SOFT_CHECK_LT TESTRUN_SOFT_CHECK_LT
#define SOFT_CHECK_LE TESTRUN_SOFT_CHECK_LE
#define SOFT_CHECK_GT TESTRUN_SOFT_CHECK_GT
#define SOFT_CHECK_GE TESTRUN_SOFT_CHECK_GE
#define SOFT_CHECK_NEAR TESTRUN_SOFT_CHECK_NEAR
#define SOFT_CHECK_NEAR_REL TESTRUN_SOFT_CHECK_NEAR_REL
#define SOFT_CHECK_THROWS TESTRUN_SOFT_CHECK_THROWS
#define SOFT_CHECK_THROWS_AS TESTRUN_SOFT_CHECK_THROWS_AS
#define SOFT_CHECK_THROWS_WITH TESTRUN_SOFT_CHECK_THROWS_WITH
#define SOFT_CHECK_NOTHROW TESTRUN_SOFT_CHECK_NOTHROW
#define CHECKED_INDEX TESTRUN_CHECKED_INDEX
#define INFO(...) TESTRUN_INFO(__VA_ARGS__)
#endif

namespace testrun::detail {

template <kinds::plain_integer T>
constexpr auto as_integer(T value) {
  if constexpr (kinds::character_type<T>) {
    return +value;
  } else {
    return value;
  }
}

template <bool Beyond64Bits>
struct WideUnsigned {
  using type = unsigned long long;
};
#if defined(__SIZEOF_INT128__)
template <>
struct WideUnsigned<true> {
  using type = kinds::uint128;
};
#endif

// The widest unsigned type that holds every non-negative value of both.
template <class L, class R>
using wide_unsigned = typename WideUnsigned<(sizeof(L) > sizeof(long long) || sizeof(R) > sizeof(long long))>::type;

// Integers of different signedness compare by value, so `CHECK_EQ(list.size(), 1)` means
// what it says.
template <class L, class R>
constexpr bool integer_equal(L left, R right) {
  using Wide = wide_unsigned<L, R>;
  if constexpr (kinds::is_signed<L> == kinds::is_signed<R>) {
    return left == right;
  } else if constexpr (kinds::is_signed<L>) {
    return left >= 0 && static_cast<Wide>(left) == static_cast<Wide>(right);
  } else {
    return right >= 0 && static_cast<Wide>(left) == static_cast<Wide>(right);
  }
}

template <class L, class R>
constexpr bool integer_less(L left, R right) {
  using Wide = wide_unsigned<L, R>;
  if constexpr (kinds::is_signed<L> == kinds::is_signed<R>) {
    return left < right;
  } else if constexpr (kinds::is_signed<L>) {
    return left < 0 || static_cast<Wide>(left) < static_cast<Wide>(right);
  } else {
    return right >= 0 && static_cast<Wide>(left) < static_cast<Wide>(right);
  }
}

// Characters take part as the integers they promote to.
template <class L, class R>
concept integer_pair = kinds::plain_integer<L> && kinds::plain_integer<R>;

struct Equal {
  static constexpr char SYMBOL[] = "==";
  template <class L, class R>
  static constexpr bool apply(const L& left, const R& right) {
    if constexpr (integer_pair<L, R>) {
      return integer_equal(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left == right);
    }
  }
};
struct NotEqual {
  static constexpr char SYMBOL[] = "!=";
  template <class L, class R>
  static constexpr bool apply(const L& left, const R& right) {
    if constexpr (integer_pair<L, R>) {
      return !integer_equal(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left != right);
    }
  }
};
struct Less {
  static constexpr char SYMBOL[] = "<";
  template <class L, class R>
  static constexpr bool apply(const L& left, const R& right) {
    if constexpr (integer_pair<L, R>) {
      return integer_less(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left < right);
    }
  }
};
struct LessEqual {
  static constexpr char SYMBOL[] = "<=";
  template <class L, class R>
  static constexpr bool apply(const L& left, const R& right) {
    if constexpr (integer_pair<L, R>) {
      return !integer_less(as_integer(right), as_integer(left));
    } else {
      return static_cast<bool>(left <= right);
    }
  }
};
struct Greater {
  static constexpr char SYMBOL[] = ">";
  template <class L, class R>
  static constexpr bool apply(const L& left, const R& right) {
    if constexpr (integer_pair<L, R>) {
      return integer_less(as_integer(right), as_integer(left));
    } else {
      return static_cast<bool>(left > right);
    }
  }
};
struct GreaterEqual {
  static constexpr char SYMBOL[] = ">=";
  template <class L, class R>
  static constexpr bool apply(const L& left, const R& right) {
    if constexpr (integer_pair<L, R>) {
      return !integer_less(as_integer(left), as_integer(right));
    } else {
      return static_cast<bool>(left >= right);
    }
  }
};

// A C string: a pointer to char or a char array (a string literal).
template <class T>
concept c_string = (kinds::is_pointer<T> && kinds::same<kinds::remove_cv<kinds::pointee<T>>, char>) ||
                   (kinds::is_array<T> && kinds::same<kinds::remove_cv<kinds::element<T>>, char>);

// Two C strings in the order of their characters, a null one before any other: less than,
// equal to or greater than 0.
int compare_c_strings(const char* left, std::size_t left_size, bool left_null, const char* right,
                      std::size_t right_size, bool right_null);

template <c_string T>
constexpr bool is_null_text(const T& text) {
  if constexpr (kinds::is_pointer<T>) {
    return text == nullptr;
  } else {
    return false;
  }
}

// The comparison of CHECK_EQ and its kin: two C strings by their characters.
template <class Op, class L, class R>
bool compare_values(const L& left, const R& right) {
  if constexpr (c_string<L> && c_string<R>) {
    const kinds::TextSpan l = kinds::span_of(left);
    const kinds::TextSpan r = kinds::span_of(right);
    return Op::apply(compare_c_strings(l.data, l.size, is_null_text(left), r.data, r.size, is_null_text(right)), 0);
  } else {
    return Op::apply(left, right);
  }
}

// The comparison written in CHECK(a OP b): the operator's own meaning, except for integers
// (by value) and a pointer beside an integer, which can only be a null pointer constant
// such as NULL.
template <class Op, class L, class R>
bool compare_as_written(const L& left, const R& right) {
  if constexpr (kinds::is_pointer<L> && kinds::integral<R>) {
    return Op::apply(static_cast<const volatile void*>(left),
                     reinterpret_cast<const volatile void*>(static_cast<__UINTPTR_TYPE__>(right)));
  } else if constexpr (kinds::integral<L> && kinds::is_pointer<R>) {
    return Op::apply(reinterpret_cast<const volatile void*>(static_cast<__UINTPTR_TYPE__>(left)),
                     static_cast<const volatile void*>(right));
  } else {
    return Op::apply(left, right);
  }
}

template <class L, class R>
struct BinaryExpression {
  const L& left;
  const R& right;
  const char* symbol;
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

// A check's own message: absent, or the bytes of a text.
struct Message {
  const char* data = nullptr;
  std::size_t size = 0;
  bool present = false;
};

template <kinds::char_text M>
Message message_of(const M& message) {
  const kinds::TextSpan text = kinds::span_of(message);
  return {text.data, text.size, true};
}

// The failures, made and reported by the library. Each panics (Stop) or records (Continue).

// "assertion failed: {condition}[: {message}]", with "\n  left: ...\n right: ..." when
// operands (two of them) are given. `written` is every argument as written, `last_written`
// the last of them, which with a message is the message's.
void condition_failed(OnFailure mode, const char* written, const char* last_written, Message message,
                      const ValueRef* operands, PanicLocation where);
// "assertion `left {op} right` failed[: {message}]\n  left: ...\n right: ...".
void comparison_failed(OnFailure mode, const char* symbol, ValueRef left, ValueRef right, Message message,
                       PanicLocation where);

template <class E>
const ValueRef* operands_of(const E&, ValueRef (&)[2]) {
  return nullptr;
}

template <class L, class R>
const ValueRef* operands_of(const BinaryExpression<L, R>& outcome, ValueRef (&refs)[2]) {
  refs[0] = value_ref(outcome.left);
  refs[1] = value_ref(outcome.right);
  return refs;
}

template <class E>
void fail_condition(OnFailure mode, const char* written, const char* last_written, PanicLocation where,
                    const E& outcome, Message message) {
  ValueRef refs[2];
  condition_failed(mode, written, last_written, message, operands_of(outcome, refs), where);
}

template <class E>
void check_condition(OnFailure mode, PanicLocation where, const char* written, const char* last_written,
                     const E& outcome) {
  if (!static_cast<bool>(outcome)) fail_condition(mode, written, last_written, where, outcome, Message{});
}

// The second argument is the failure message; anything else there does not compile.
template <class E, kinds::char_text M>
void check_condition(OnFailure mode, PanicLocation where, const char* written, const char* last_written,
                     const E& outcome, const M& message) {
  if (!static_cast<bool>(outcome)) fail_condition(mode, written, last_written, where, outcome, message_of(message));
}

template <class Op, class L, class R>
void check_compare(OnFailure mode, PanicLocation where, const L& left, const R& right) {
  if (!compare_values<Op>(left, right))
    comparison_failed(mode, Op::SYMBOL, value_ref(left), value_ref(right), {}, where);
}

template <class Op, class L, class R, kinds::char_text M>
void check_compare(OnFailure mode, PanicLocation where, const L& left, const R& right, const M& message) {
  if (!compare_values<Op>(left, right)) {
    comparison_failed(mode, Op::SYMBOL, value_ref(left), value_ref(right), message_of(message), where);
  }
}

enum class Bound : std::uint8_t { Absolute, Relative };

// "assertion `|left - right| <= {tolerance}[ * max(|left|, |right|)]` failed..." with both
// values, or, for a tolerance that is negative or not a number, "invalid tolerance ...".
void near_failed(OnFailure mode, Bound bound, ValueRef left, ValueRef right, ValueRef tolerance, Message message,
                 PanicLocation where);
void invalid_tolerance(OnFailure mode, ValueRef tolerance, PanicLocation where);

// Equal values are always near, so are two equal infinities; a NaN never is.
template <kinds::arithmetic L, kinds::arithmetic R, kinds::arithmetic T>
void check_near_values(OnFailure mode, Bound bound, const L& left, const R& right, const T& tolerance,
                       PanicLocation where, Message message) {
  const auto limit = static_cast<long double>(tolerance);
  if (!(limit >= 0)) {
    invalid_tolerance(mode, value_ref(tolerance), where);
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
  near_failed(mode, bound, value_ref(left), value_ref(right), value_ref(tolerance), message, where);
}

template <class L, class R, class T>
void check_near(OnFailure mode, PanicLocation where, Bound bound, const L& left, const R& right, const T& tolerance) {
  check_near_values(mode, bound, left, right, tolerance, where, Message{});
}

template <class L, class R, class T, kinds::char_text M>
void check_near(OnFailure mode, PanicLocation where, Bound bound, const L& left, const R& right, const T& tolerance,
                const M& message) {
  check_near_values(mode, bound, left, right, tolerance, where, message_of(message));
}

// Inside a handler: the exception being handled was expected (a panic counts as caught).
void exception_expected();
// "assertion `{condition}` failed\n expression: {written}\n      threw: nothing".
void nothing_thrown(OnFailure mode, const char* condition, const char* written, PanicLocation where);
// "expression throws {type}" failed: with what the handler being run handles when
// `inside_handler`, else with "threw: nothing".
void wrong_exception(OnFailure mode, const char* written, const char* type_written, bool inside_handler,
                     PanicLocation where);
// Inside a handler: fails unless the exception being handled carries a text (a
// std::exception's what(), a panic's message) that contains `expected`.
void check_exception_text(OnFailure mode, const char* written, kinds::TextSpan expected, PanicLocation where);
// `expected` was never thrown: "threw: nothing" under "expression throws a message
// containing ...".
void no_exception_text(OnFailure mode, const char* written, kinds::TextSpan expected, PanicLocation where);
// Inside a handler: a panic goes on as it is, already reported; anything else fails the
// check.
void unexpected_exception(OnFailure mode, const char* written, PanicLocation where);

template <class Body>
void check_throws(OnFailure mode, PanicLocation where, Body&& body, const char* written) {
  try {
    body();
  } catch (...) {
    exception_expected();
    return;
  }
  nothing_thrown(mode, "expression throws", written, where);
}

// The type CHECK_THROWS_AS expects, as an argument: the call is opened before it is known.
template <class Expected>
struct Expecting {};

template <class Expected, class Body>
void check_throws_as(OnFailure mode, PanicLocation where, Expecting<Expected>, Body&& body, const char* written,
                     const char* type_written) {
  try {
    body();
  } catch (const Expected&) {
    if constexpr (kinds::same<kinds::remove_cv<Expected>, Panic>) panic_caught();
    return;
  } catch (...) {
    wrong_exception(mode, written, type_written, true, where);
    return;
  }
  wrong_exception(mode, written, type_written, false, where);
}

template <class Body, kinds::char_text Text>
void check_throws_with(OnFailure mode, PanicLocation where, Body&& body, const char* written, const Text& expected) {
  try {
    body();
  } catch (...) {
    check_exception_text(mode, written, kinds::span_of(expected), where);
    return;
  }
  no_exception_text(mode, written, kinds::span_of(expected), where);
}

template <class Body>
void check_nothrow(OnFailure mode, PanicLocation where, Body&& body, const char* written) {
  try {
    body();
  } catch (...) {
    unexpected_exception(mode, written, where);
  }
}

// "index out of bounds: the len is {length} but the index is {index}".
[[noreturn]] void index_out_of_bounds(std::size_t length, std::size_t index, PanicLocation where);

template <class Sequence>
decltype(auto) element_at(PanicLocation where, Sequence& sequence, std::size_t index) {
  std::size_t length = 0;
  if constexpr (kinds::is_array<Sequence>) {
    length = kinds::extent<Sequence>;
  } else {
    length = static_cast<std::size_t>(sequence.size());
  }
  if (index >= length) index_out_of_bounds(length, index, where);
  return sequence[index];
}

}  // namespace testrun::detail
