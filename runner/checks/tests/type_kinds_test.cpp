// The type properties the public headers compute for themselves, against the standard
// library's own answers.
#include "testrun/detail/type_kinds.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

namespace kinds = testrun::detail::kinds;

// A class with a call operator is still a class type, so is_function must be false for it, with or
// without const and references.
struct Callable {
  void operator()() const {}
};
enum class Small : char { A };

template <class T>
constexpr bool agrees() {
  // Each answer is compared with the standard one, so a type passes when both say no. A mismatch
  // stops the build, not the test run.
  return kinds::is_function<T> == std::is_function_v<T> && kinds::is_pointer<T> == std::is_pointer_v<T> &&
         kinds::is_array<T> == std::is_array_v<T> && kinds::is_enum<T> == std::is_enum_v<T> &&
         kinds::integral<T> == std::is_integral_v<T> && kinds::floating_type<T> == std::is_floating_point_v<T> &&
         kinds::same<kinds::remove_cvref<T>, std::remove_cvref_t<T>>;
}

// Since C++17 noexcept is part of a function's type, so it is tried separately; a pointer or
// reference to a function is not itself a function.
static_assert(agrees<void(int)>() && agrees<void() noexcept>() && agrees<int (*)()>() && agrees<int (&)()>());
static_assert(agrees<int>() && agrees<const int>() && agrees<volatile unsigned char>() && agrees<bool>());
static_assert(agrees<const Callable>() && agrees<Callable&>() && agrees<const Callable&&>());
// Only top-level const goes: char* const becomes char*, while const char* stays as it is.
static_assert(agrees<const char*>() && agrees<char* const>() && agrees<const int[3]>() && agrees<int[]>());
static_assert(agrees<Small>() && agrees<double>() && agrees<const long double>() && agrees<wchar_t>());
static_assert(agrees<char8_t>() && agrees<std::int64_t>() && agrees<std::string>() && agrees<void>());
static_assert(kinds::same<kinds::underlying<Small>, char>);
static_assert(kinds::is_signed<int> && !kinds::is_signed<unsigned> && !kinds::is_signed<bool>);
static_assert(kinds::extent<int[4]> == 4 && kinds::extent<int> == 0);

// Characters are integers to the standard library, never to the checks: they show quoted.
static_assert(!kinds::integer_type<char> && !kinds::integer_type<char32_t> && kinds::integer_type<signed char>);
// bool is integral yet not a plain integer, while char is plain yet not an integer_type.
static_assert(kinds::plain_integer<char> && !kinds::plain_integer<bool> && kinds::integral<bool>);

static_assert(kinds::char_text<const char*> && kinds::char_text<char[3]> && kinds::char_text<std::string>);
static_assert(kinds::char_text<std::string_view> && !kinds::char_text<std::u16string> && !kinds::char_text<int>);
static_assert(!kinds::char_text<const wchar_t*> && !kinds::char_text<std::vector<int>>);

TEST(TypeKinds, TextSpansStopAtTheEndOrTheFirstNul) {
  // The scan stops at index 2, so the size is 2 and 'c' is not counted.
  const char array[4] = {'a', 'b', '\0', 'c'};
  const char full[2] = {'x', 'y'};
  const char* none = nullptr;
  // The explicit length keeps the byte after the NUL; built from the literal alone, the string
  // would hold just "a".
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(kinds::span_of(array).size, 2U);
  EXPECT_EQ(kinds::span_of(full).size, 2U);  // never past the array
  // The literal is a char[6], and its terminator is not counted.
  EXPECT_EQ(kinds::span_of("hello").size, 5U);
  EXPECT_EQ(kinds::span_of(none).size, 0U);
  EXPECT_EQ(kinds::span_of(with_nul).size, 3U);  // a string's own length, NUL or not
  // The span points into the string's own storage, so it is valid only while the string lives
  // unchanged.
  EXPECT_EQ(kinds::span_of(with_nul).data, with_nul.data());
}

}  // namespace
