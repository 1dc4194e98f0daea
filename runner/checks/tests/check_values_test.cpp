// What a test body writes beyond CHECK and CHECK_EQ: every value shown as itself, the
// message argument of CHECK, decomposed conditions, ordering, tolerance and exception checks.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "test_support/quiet_panics.hpp"
#include "testrun/check.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/debug_text.hpp"

namespace {

using testrun::debug_text_of;

// Returns the text of the panic that ended the body, without its position. An empty optional means
// that the body ran to its end, which is how the tests below state that a check passed.
template <class Body>
std::optional<std::string> panic_text_of(Body&& body) {
  test_support::QuietPanics quiet;
  try {
    body();
  } catch (const testrun::Panic& raised) {
    // Settles the thread's panic count; a test below asserts that it is zero after checks have
    // swallowed panics of their own.
    testrun::panic_caught();
    return testrun::checks::panic_text(raised);
  }
  return std::nullopt;
}

// A scoped enumeration does not convert to a number by itself. Red is negative so that the sign
// has to survive: -2 read as an unsigned 16-bit value would be 65534.
enum class Colour : std::int16_t { Red = -2, Green = 7 };
// The underlying type is char, yet the expected text is the number 65 and not the character 'A'.
enum Letter : char { LetterA = 'A' };

// Has a stream operator and no debug text of its own, so the streamed form is what shows: an id of
// 42 gives Streamed#42, without quotes.
struct Streamed {
  int id;
};
// Stands in the namespace of its type, because argument-dependent lookup is how a library template
// finds an operator declared after it.
std::ostream& operator<<(std::ostream& out, const Streamed& value) { return out << "Streamed#" << value.id; }

// Its own debug text wins over its operator<<.
struct Both {};
// Not called when the own debug text is chosen, hence the attribute against an unused-function
// warning. If `streamed` ever shows up in a text, the order of preference has changed.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Both&) { return out << "streamed"; }
std::string debug_text(const Both&) { return "own"; }

// A range of itself, as a filesystem path is.
struct Loop {
  // Dereferencing the iterator gives a Loop again, so a text built element by element would
  // descend without end. The expected result is therefore the placeholder for values without a
  // text.
  const Loop* begin() const { return this; }
  const Loop* end() const { return this + 1; }
};

// Can be compared but neither streamed nor turned into text, which is what a check needs to
// compile and still have nothing to show.
struct Opaque {
  int secret;
  bool operator==(const Opaque&) const = default;
};

// Floating values show the shortest digits that read back as the same value: 0.1 + 0.2 needs 17
// significant digits to differ from 0.3, while 0.3 needs one and 1.0F shows as 1.
TEST(DebugText, EveryValueKindShowsItself) {
  const int number = 5;
  const char unterminated[3] = {'a', 'b', 'c'};
  // An array of int shows as a list, whereas the array of char above shows as quoted text.
  const int pair_of[2] = {4, 5};
  // The rows hold values of many types, so each text is made while the table is built and only
  // strings remain for the loop to compare.
  const struct {
    std::string shown;
    std::string expected;
  } cases[] = {
    {debug_text_of(0.1 + 0.2), "0.30000000000000004"},
    {debug_text_of(0.3), "0.3"},
    {debug_text_of(1.0F), "1"},
    {debug_text_of(-0.0), "-0"},
    {debug_text_of(1e100), "1e+100"},
    {debug_text_of(std::numeric_limits<double>::infinity()), "inf"},
    {debug_text_of(0.5L), "0.5"},
    {debug_text_of('a'), "'a'"},
    {debug_text_of('\n'), R"('\n')"},
    {debug_text_of('\''), R"('\'')"},
    {debug_text_of('"'), R"('"')"},
    {debug_text_of('\0'), R"('\0')"},
    {debug_text_of(static_cast<char>(0xE9)), R"('\xe9')"},
    {debug_text_of(U'\u00e9'), "'\u00e9'"},
    {debug_text_of(U'\u200b'), R"('\u{200b}')"},
    {debug_text_of(u'\xD800'), R"('\u{d800}')"},
    {debug_text_of(L'x'), "'x'"},
    {debug_text_of(u8'x'), "'x'"},
    {debug_text_of(std::uint8_t{5}), "5"},  // a number, not a character
    {debug_text_of(std::int8_t{-5}), "-5"},
    {debug_text_of(u8"caf\u00e9"), "\"caf\u00e9\""},
    {debug_text_of(u"a\"\U0001F600"), "\"a\\\"\U0001F600\""},
    {debug_text_of(std::u32string(U"x\ny")), R"("x\ny")"},
    {debug_text_of(L"wide"), R"("wide")"},
    {debug_text_of(unterminated), R"("abc")"},  // never read past the array
    {debug_text_of(static_cast<const char*>(nullptr)), "nullptr"},
    {debug_text_of(static_cast<const int*>(nullptr)), "nullptr"},
    {debug_text_of(nullptr), "nullptr"},
    {debug_text_of(Colour::Red), "-2"},
    {debug_text_of(LetterA), "65"},
    {debug_text_of(std::nullopt), "None"},
    {debug_text_of(std::optional<char>('x')), "Some('x')"},
    {debug_text_of(std::pair{1, std::string("a")}), R"((1, "a"))"},
    {debug_text_of(std::tuple{1, 'x', true, 2.5}), "(1, 'x', true, 2.5)"},
    {debug_text_of(std::tuple<>{}), "()"},
    {debug_text_of(std::array<int, 3>{1, 2, 3}), "[1, 2, 3]"},
    {debug_text_of(pair_of), "[4, 5]"},
    {debug_text_of(std::map<std::string, int>{{"b", 2}, {"a", 1}}), R"([("a", 1), ("b", 2)])"},
    {debug_text_of(std::set<double>{0.5, 0.25}), "[0.25, 0.5]"},
    {debug_text_of(std::vector<bool>{true, false}), "[true, false]"},
    {debug_text_of(Streamed{42}), "Streamed#42"},
    {debug_text_of(std::vector<Streamed>{{1}}), "[Streamed#1]"},
    {debug_text_of(Both{}), "own"},
    {debug_text_of(std::byte{7}), "7"},
    {debug_text_of(std::variant<int, std::string>("held")), R"("held")"},
    {debug_text_of(std::expected<int, std::string>(3)), "Ok(3)"},
    {debug_text_of(std::expected<int, std::string>(std::unexpected("bad"))), R"(Err("bad"))"},
    {debug_text_of(std::expected<void, int>()), "Ok(())"},
    {debug_text_of(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
    {debug_text_of(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
#if defined(__SIZEOF_INT128__)
    {debug_text_of(__extension__ static_cast<unsigned __int128>(1) << 100), "1267650600228229401496703205376"},
    {debug_text_of(-(__extension__ static_cast<__int128>(10000000000000000000ULL) * 10)), "-100000000000000000000"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);

  // The address changes from run to run, so only its form is checked: the prefix, then lowercase
  // hexadecimal digits.
  const std::string address = debug_text_of(&number);
  // A backward search limited to position 0 matches only at the start, so this is a starts-with
  // test.
  EXPECT_EQ(address.rfind("0x", 0), 0U) << address;
  // Starts at index 2 to skip the prefix, whose `x` is not a digit.
  EXPECT_EQ(address.find_first_not_of("0123456789abcdef", 2), std::string::npos) << address;
  // The pointee type makes no difference to the text of an object pointer.
  EXPECT_EQ(debug_text_of(static_cast<const void*>(&number)), address);
  // A function pointer does not convert to const void* but does convert to bool, so without
  // handling of its own it could show as true. The template argument is spelled out because an
  // address can be taken only of a definite instance.
  const std::string function = debug_text_of(&panic_text_of<void (*)()>);
  EXPECT_EQ(function.rfind("0x", 0), 0U) << function;

  // Only the start and the end of the placeholder are pinned, since the spelling of a type name in
  // between, such as its namespace, depends on the compiler.
  const std::string opaque = debug_text_of(Opaque{1});
  EXPECT_EQ(opaque.rfind("{no debug text: ", 0), 0U) << opaque;
  EXPECT_NE(opaque.find("Opaque}"), std::string::npos) << opaque;
  EXPECT_EQ(debug_text_of(Loop{}).rfind("{no debug text: ", 0), 0U);
}

// The faults of values shown as `true`: floating values, characters and pointers converted
// to bool on their way to the failure text.
TEST(Check, FailuresShowTheValuesNotTheirTruth) {
  EXPECT_EQ(panic_text_of([] { CHECK_EQ(0.1 + 0.2, 0.3); }),
            "assertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3");
  EXPECT_EQ(panic_text_of([] { CHECK_EQ('a', 'b'); }), "assertion `left == right` failed\n  left: 'a'\n right: 'b'");
  const int first = 1;
  const int* pointer = &first;
  const std::string message = *panic_text_of([&] { CHECK_EQ(pointer, nullptr); });
  // The address is not known beforehand, so the expected text is built from the same pointer.
  EXPECT_EQ(message, "assertion `left == right` failed\n  left: " + debug_text_of(pointer) + "\n right: nullptr");
  // Both sides of the comparison above use the same conversion and would agree even on a wrong
  // text; this line makes sure that an address is in it.
  EXPECT_NE(message.find("0x"), std::string::npos);
  // A type without any text still compiles in a check and says so.
  EXPECT_NE(panic_text_of([] { CHECK_EQ(Opaque{1}, Opaque{2}); })->find("  left: {no debug text: "), std::string::npos);
}

// Whether CHECK(condition, arguments...) compiles, given the types of its arguments.
template <class... Arguments>
concept check_accepts = requires(const Arguments&... arguments) {
  // Never runs: the concept asks only whether the call is well-formed. The limits on the arguments
  // must show in the function's signature, because an error inside its body would break the build
  // instead of making the concept false.
  testrun::detail::check_condition(testrun::detail::OnFailure::Stop, testrun::PanicLocation{}, "", "", arguments...);
};

// The fault of a check that cannot fail: CHECK(1 == 2, "should fail") used to be a comma
// expression whose value was the message.
TEST(Check, ASecondArgumentIsTheFailureMessage) {
  EXPECT_EQ(panic_text_of([] { CHECK(1 == 2, "should fail"); }),
            "assertion failed: 1 == 2: should fail\n  left: 1\n right: 2");
  EXPECT_EQ(panic_text_of([] { CHECK(false, std::string("from a, string")); }),
            "assertion failed: false: from a, string");
  // Angle brackets do not shield commas from the preprocessor, so the macro gets three pieces:
  // `std::is_same_v<int`, `long>` and the message. The reported condition has to be the first two
  // joined again.
  EXPECT_EQ(panic_text_of([] { CHECK(std::is_same_v<int, long>, "types"); }),
            "assertion failed: std::is_same_v<int, long>: types");
  EXPECT_EQ(panic_text_of([] { CHECK(std::is_same_v<int, int>, "types"); }), std::nullopt);
  // The condition's text is what stands before the message, however it is spelled.
  const int x = 1;
  // The quote in 1'000 separates digits and opens no character literal. Taken for an opening
  // quote, it would hide the comma before the message.
  EXPECT_EQ(panic_text_of([&] { CHECK(x == 1'000, "the message"); }),
            "assertion failed: x == 1'000: the message\n  left: 1\n right: 1000");
  // Quotes within the message must not shift the place where the condition is cut off.
  EXPECT_EQ(panic_text_of([&] { CHECK(x != 1, "a quote ' and a \" in it"); }),
            "assertion failed: x != 1: a quote ' and a \" in it\n  left: 1\n right: 1");
  // Here the quote after u8 does open a character literal, unlike the one between digits. The
  // value is 97 - 96 + 1 = 2, and the whole sum is the right operand because arithmetic binds
  // tighter than ==.
  EXPECT_EQ(panic_text_of([&] { CHECK(x == u8'a' - 96 + 1, "u8"); }),
            "assertion failed: x == u8'a' - 96 + 1: u8\n  left: 1\n right: 2");
  EXPECT_EQ(panic_text_of([] { CHECK(std::is_same_v<std::pair<int, int>, std::pair<int, long>>, "pairs"); }),
            "assertion failed: std::is_same_v<std::pair<int, int>, std::pair<int, long>>: pairs");

  // Anything but a text as the second argument, or a third argument, does not compile.
  static_assert(check_accepts<bool, const char*>);
  static_assert(check_accepts<bool, std::string>);
  // As a result, CHECK(count, 2) written in place of CHECK_EQ is a compile error and not a check
  // of count alone.
  static_assert(!check_accepts<bool, int>);
  static_assert(!check_accepts<bool, const char*, const char*>);
}

TEST(Check, ComparisonConditionsShowBothOperands) {
  const std::string name = "Alex";
  const std::vector<int> items{1, 2};
  const struct {
    // Comparing an empty optional with a string gives false, so a row whose check passed by
    // mistake shows up as a mismatch.
    std::optional<std::string> message;
    std::string expected;
  } cases[] = {
      {panic_text_of([&] { CHECK(name == "Morgan"); }),
       "assertion failed: name == \"Morgan\"\n  left: \"Alex\"\n right: \"Morgan\""},
      {panic_text_of([&] { CHECK(items.size() != 2); }), "assertion failed: items.size() != 2\n  left: 2\n right: 2"},
      {panic_text_of([] { CHECK(3 < 1 + 1); }), "assertion failed: 3 < 1 + 1\n  left: 3\n right: 2"},
      {panic_text_of([] { CHECK(3 <= 2); }), "assertion failed: 3 <= 2\n  left: 3\n right: 2"},
      {panic_text_of([] { CHECK(1.5 > 2.5); }), "assertion failed: 1.5 > 2.5\n  left: 1.5\n right: 2.5"},
      {panic_text_of([] { CHECK('a' >= 'b'); }), "assertion failed: 'a' >= 'b'\n  left: 'a'\n right: 'b'"},
      // Integers compare by value, whatever their signedness.
      {panic_text_of([&] { CHECK(items.size() < -1, "by value"); }),
       "assertion failed: items.size() < -1: by value\n  left: 2\n right: -1"},
      // Conditions beyond one comparison are shown as written.
      {panic_text_of([] { CHECK((6 & 1)); }), "assertion failed: (6 & 1)"},
      {panic_text_of([] { CHECK(6 & 1); }), "assertion failed: 6 & 1"},
      {panic_text_of([&] { CHECK(!name.empty() && name == "x"); }), "assertion failed: !name.empty() && name == \"x\""},
  };
  // In `3 < 1 + 1` the right operand is the finished sum, 2. In the signedness row, 2 < -1 is
  // false by value; with -1 converted to unsigned it would hold, and the row would have no
  // message.
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);

  // && and || keep short-circuiting: the right side of a false && never runs.
  const int* none = nullptr;
  // The pointer is null, so evaluating the right side would dereference it. The report has no
  // operand lines, since the condition is more than one comparison.
  EXPECT_EQ(panic_text_of([&] { CHECK(none != nullptr && *none == 1); }),
            "assertion failed: none != nullptr && *none == 1");
  // NULL may be an integer constant, and once bound to a function parameter it no longer counts as
  // a null pointer constant. The comparison with a pointer has to work all the same.
  EXPECT_EQ(panic_text_of([&] { CHECK(none == NULL); }), std::nullopt);
  // The mirrored case: a true left side settles || and the null pointer is not read.
  EXPECT_EQ(panic_text_of([&] { CHECK(none == nullptr || *none == 1); }), std::nullopt);
}

TEST(Check, OrderingChecks) {
  EXPECT_EQ(panic_text_of([] { CHECK_LT(2, 1); }), "assertion `left < right` failed\n  left: 2\n right: 1");
  EXPECT_EQ(panic_text_of([] { CHECK_LE(2, 1, "m"); }), "assertion `left <= right` failed: m\n  left: 2\n right: 1");
  EXPECT_EQ(panic_text_of([] { CHECK_GT(1u, 2); }), "assertion `left > right` failed\n  left: 1\n right: 2");
  EXPECT_EQ(panic_text_of([] { CHECK_GE(std::string("a"), "b"); }),
            "assertion `left >= right` failed\n  left: \"a\"\n right: \"b\"");
  // A failing check would end the body at once, so an empty result means that all four passed.
  EXPECT_EQ(panic_text_of([] {
              CHECK_LT(1, 2);
              CHECK_LE(2, 2);
              CHECK_GT(0U, -1);  // by value
              CHECK_GE(2.0, 2);
            }),
            std::nullopt);
}

// Two C strings with the same characters are equal, wherever they are stored.
TEST(Check, CStringsCompareByTheirCharacters) {
  // An array of its own, at another address than the literal `same` used below; comparing pointers
  // would call the two different.
  const char stored[] = "same";
  const char* pointer = stored;
  const char* null = nullptr;
  EXPECT_EQ(panic_text_of([&] { CHECK_EQ(pointer, std::string("same").c_str()); }), std::nullopt);
  EXPECT_EQ(panic_text_of([&] { CHECK_NE(pointer, "same"); }),
            "assertion `left != right` failed\n  left: \"same\"\n right: \"same\"");
  // A null pointer differs from a text and is shown without quotes, which keeps it apart from a
  // string that spells nullptr.
  EXPECT_EQ(panic_text_of([&] { CHECK_EQ(null, "same"); }),
            "assertion `left == right` failed\n  left: nullptr\n right: \"same\"");
  // Two null pointers are equal, although there are no characters to compare.
  EXPECT_EQ(panic_text_of([&] { CHECK_EQ(null, static_cast<const char*>(nullptr)); }), std::nullopt);
}

TEST(Check, ToleranceChecks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The two sides differ by about 5.6e-17, far inside the tolerance, though CHECK_EQ fails on the
  // same pair.
  EXPECT_EQ(panic_text_of([] { CHECK_NEAR(0.1 + 0.2, 0.3, 1e-12); }), std::nullopt);
  // 1.0, 1.25 and 0.25 are exact in binary, so the difference is exactly the bound and no rounding
  // can tip the result.
  EXPECT_EQ(panic_text_of([] { CHECK_NEAR(1.0, 1.25, 0.25); }), std::nullopt);  // the bound itself is near
  EXPECT_EQ(panic_text_of([] { CHECK_NEAR(1.0, 1.5, 0.25, "close"); }),
            "assertion `|left - right| <= 0.25` failed: close\n  left: 1\n right: 1.5");
  // The larger magnitude sets the scale: 0.001 * 1001 = 1.001, and the difference is 1.
  EXPECT_EQ(panic_text_of([] { CHECK_NEAR_REL(1000.0, 1001.0, 1e-3); }), std::nullopt);
  // The bound is 0.05 * 1.1 = 0.055 and the difference about 0.1. Without the absolute values the
  // scale would be -1 and the bound negative.
  EXPECT_EQ(panic_text_of([] { CHECK_NEAR_REL(-1.0, -1.1, 0.05); }),
            "assertion `|left - right| <= 0.05 * max(|left|, |right|)` failed\n  left: -1\n right: -1.1");
  // inf - inf is NaN, which is within no bound, so equal values have to pass without relying on
  // the difference.
  EXPECT_EQ(panic_text_of([&] { CHECK_NEAR(inf, inf, 0.0); }), std::nullopt);
  // NaN is near nothing, itself included, even with an infinite tolerance.
  EXPECT_EQ(panic_text_of([&] { CHECK_NEAR(nan, nan, inf); }),
            "assertion `|left - right| <= inf` failed\n  left: nan\n right: nan");
  EXPECT_EQ(panic_text_of([] { CHECK_NEAR(1, 2, -1); }), "invalid tolerance -1: it must be a number, zero or more");
  // The operands are equal and the check still fails, so the tolerance is judged before equality
  // can let them pass.
  EXPECT_EQ(panic_text_of([&] { CHECK_NEAR_REL(1, 1, nan); }),
            "invalid tolerance nan: it must be a number, zero or more");
}

int parse_digit(char c) {
  if (c < '0' || c > '9') throw std::invalid_argument("bad digit");
  // The language guarantees that the digits are consecutive, so '7' - '0' is 7.
  return c - '0';
}

// The exception type matches as in a catch clause: std::invalid_argument derives from
// std::logic_error and passes for it, while std::out_of_range is a sibling and does not. A thrown
// int has no message, so its type is named instead.
TEST(Check, ExceptionChecks) {
  const struct {
    std::optional<std::string> message;
    // Optional like the message, so that a row can expect a check to pass.
    std::optional<std::string> expected;
  } cases[] = {
      {panic_text_of([] { CHECK_THROWS(parse_digit('x')); }), std::nullopt},
      {panic_text_of([] { CHECK_THROWS(parse_digit('1')); }),
       "assertion `expression throws` failed\n expression: parse_digit('1')\n      threw: nothing"},
      {panic_text_of([] { CHECK_THROWS_AS(parse_digit('x'), std::invalid_argument); }), std::nullopt},
      {panic_text_of([] { CHECK_THROWS_AS(parse_digit('x'), std::logic_error); }), std::nullopt},
      {panic_text_of([] { CHECK_THROWS_AS(parse_digit('x'), std::out_of_range); }),
       "assertion `expression throws std::out_of_range` failed\n expression: parse_digit('x')\n"
       "      threw: std::invalid_argument: \"bad digit\""},
      {panic_text_of([] { CHECK_THROWS_AS(throw 7, std::exception); }),
       "assertion `expression throws std::exception` failed\n expression: throw 7\n      threw: a value of type int"},
      {panic_text_of([] { CHECK_THROWS_WITH(parse_digit('x'), "digit"); }), std::nullopt},
      {panic_text_of([] { CHECK_THROWS_WITH(parse_digit('x'), std::string("letter")); }),
       "assertion `expression throws a message containing \"letter\"` failed\n expression: parse_digit('x')\n"
       "      threw: std::invalid_argument: \"bad digit\""},
      {panic_text_of([] { CHECK_NOTHROW(parse_digit('1')); }), std::nullopt},
      {panic_text_of([] { CHECK_NOTHROW(parse_digit('x')); }),
       "assertion `expression throws nothing` failed\n expression: parse_digit('x')\n"
       "      threw: std::invalid_argument: \"bad digit\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

// A panic inside the expression is something thrown, with its message as text; it counts
// as caught. Inside CHECK_NOTHROW it goes on as it is.
TEST(Check, ExceptionChecksSeePanics) {
  EXPECT_EQ(panic_text_of([] {
              CHECK_THROWS(testrun::panic("inner"));
              // The failing inner check raises a panic whose message contains the wanted part, so
              // a check can itself be the expression under test.
              CHECK_THROWS_WITH(CHECK_EQ(1, 2), "left == right");
              CHECK_THROWS_AS(testrun::panic("inner"), testrun::Panic);
            }),
            std::nullopt);
  // The body called nothing to settle the three panics, so a count of zero shows that the
  // exception checks did it.
  EXPECT_EQ(testrun::checks::thread_panic_count(), 0U);
  // The result is the panic's own text and not a report that the expression threw.
  EXPECT_EQ(panic_text_of([] { CHECK_NOTHROW(testrun::panic("inner")); }), "inner");
}

}  // namespace
