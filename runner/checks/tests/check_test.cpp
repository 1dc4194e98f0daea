// Checks: the exact failure texts and reported positions, the debug text of values, and the
// termination-value check of test bodies.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "test_support/quiet_panics.hpp"
#include "testrun/check.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/termination.hpp"
#include "testrun/debug_text.hpp"

namespace {

// What a panic carried, as the assertions below compare it.
struct Raised {
  std::string message;
  testrun::PanicLocation location;
};

// Runs body and returns what the panic it raised carried, if any.
template <class Body>
std::optional<Raised> panic_of(Body&& body) {
  // Constructed before the body and destroyed after the handler has finished, so it covers both
  // the panic and its catch.
  test_support::QuietPanics quiet;
  try {
    body();
  } catch (const testrun::Panic& raised) {
    // The thread's panic count stays raised until the catcher calls this. Left out, a later panic
    // on this thread would be taken for its second one.
    testrun::panic_caught();
    // Text and position are taken out here because the exception object ends with the handler.
    return Raised{testrun::checks::panic_text(raised), raised.location()};
  }
  return std::nullopt;
}

// The file name checks report in this file: the compiler's, relative to the repository
// root because of -ffile-prefix-map.
const std::string THIS_FILE = __FILE__;

TEST(DebugText, TextsAreQuotedAndEscaped) {
  const struct {
    // A std::string, so that the case with the embedded NUL can pass its length of 3; built from
    // the literal alone it would end after the first letter.
    std::string text;
    std::string expected;
  } cases[] = {
      {"Morgan", R"("Morgan")"},
      {"", R"("")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"tab\tlf\ncr\r", R"("tab\tlf\ncr\r")"},
      {"say \"hi\" \\ it's", R"("say \"hi\" \\ it's")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"caf\u00e9 \u4e2d \U0001F600", "\"caf\u00e9 \u4e2d \U0001F600\""},  // printable stays
      {"a\u00a0b\u2028c\u3000d", R"("a\u{a0}b\u{2028}c\u{3000}d")"},       // invisible separators
      {"\u200b\u00ad\U000E0001", R"("\u{200b}\u{ad}\u{e0001}")"},          // format characters
      {"\ue000\U0010FFFF", R"("\u{e000}\u{10ffff}")"},                     // private use, unassigned
      {"ok\xff", "\"ok\uFFFD\""},                                          // ill-formed byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testrun::debug_text_of(c.text), c.expected) << c.expected;
  }
}

TEST(DebugText, NumbersOptionalsAndLists) {
  EXPECT_EQ(testrun::debug_text_of(std::size_t{0}), "0");
  EXPECT_EQ(testrun::debug_text_of(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(testrun::debug_text_of(std::int32_t{-7}), "-7");
  EXPECT_EQ(testrun::debug_text_of(true), "true");
  EXPECT_EQ(testrun::debug_text_of(std::optional<std::string>()), "None");
  EXPECT_EQ(testrun::debug_text_of(std::optional<std::string>("")), R"(Some(""))");
  EXPECT_EQ(testrun::debug_text_of(std::optional<std::string>("a\"b")), R"(Some("a\"b"))");
  // The outer optional holds a value, which is itself empty: one Some for the outer level, None
  // for the inner. An outer optional without a value would show None alone.
  EXPECT_EQ(testrun::debug_text_of(std::optional<std::optional<int>>(std::optional<int>())), "Some(None)");
  EXPECT_EQ(testrun::debug_text_of(std::vector<std::string>{"Hoodie", "Mug"}), R"(["Hoodie", "Mug"])");
  EXPECT_EQ(testrun::debug_text_of(std::vector<std::string>{}), "[]");
}

TEST(Check, PlainCheckReportsTheConditionAsWritten) {
  const bool stale = true;
  // Gives the number of the next line, where the CHECK stands, so the two lines have to stay
  // adjacent.
  const std::uint32_t line = __LINE__ + 1;
  const auto raised = panic_of([&] { CHECK(!stale); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "assertion failed: !stale");
  EXPECT_EQ(raised->location.file, THIS_FILE);
  EXPECT_EQ(raised->location.line, line);
  // Columns count from 1: two spaces and the 35 characters of `const auto raised = panic_of([&] {
  // ` put the macro at 38. Renaming the variable or changing the indent moves it.
  EXPECT_EQ(raised->location.column, 38U);  // where CHECK begins

  EXPECT_FALSE(panic_of([&] { CHECK(stale); }));
  // A condition with commas outside parentheses is taken whole.
  EXPECT_EQ(panic_of([] { CHECK(std::is_same_v<int, long>); })->message, "assertion failed: std::is_same_v<int, long>");
}

TEST(Check, EqualityFailureShowsBothDebugTexts) {
  const std::vector<int> cards{1, 2};
  const std::uint32_t line = __LINE__ + 1;
  const auto raised = panic_of([&] { CHECK_EQ(cards.size(), 1); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "assertion `left == right` failed\n  left: 2\n right: 1");
  EXPECT_EQ(raised->location.line, line);
  // The text before CHECK_EQ is as long as before CHECK in the previous test, hence the same
  // column.
  EXPECT_EQ(raised->location.column, 38U);

  // The operands differ in type, a std::string and a literal, yet both are quoted alike.
  EXPECT_EQ(panic_of([] { CHECK_EQ(std::string("Alex"), "Morgan"); })->message,
            "assertion `left == right` failed\n  left: \"Alex\"\n right: \"Morgan\"");
  EXPECT_EQ(panic_of([] { CHECK_EQ(std::optional<std::string>(), std::optional<std::string>("2026-02-27")); })->message,
            "assertion `left == right` failed\n  left: None\n right: Some(\"2026-02-27\")");
}

TEST(Check, MessageFollowsFailedAndInequalityUsesItsOperator) {
  // The message stands between `failed` and the operand lines, so the first line of the report
  // already holds it.
  EXPECT_EQ(panic_of([] { CHECK_EQ(1, 2, "counts differ"); })->message,
            "assertion `left == right` failed: counts differ\n  left: 1\n right: 2");
  EXPECT_EQ(panic_of([] { CHECK_NE(std::string("x"), "x"); })->message,
            "assertion `left != right` failed\n  left: \"x\"\n right: \"x\"");
  // 3U and 3 are equal by value, which is why this inequality fails although their types differ.
  // The message may be a std::string as well as a literal.
  EXPECT_EQ(panic_of([] { CHECK_NE(3U, 3, std::string("same")); })->message,
            "assertion `left != right` failed: same\n  left: 3\n right: 3");
  EXPECT_FALSE(panic_of([] { CHECK_NE(1, 2); }));
}

TEST(Check, PassingChecksEvaluateOperandsOnce) {
  int evaluations = 0;
  // Counts its own calls: the first check has to see 1 and the second 2. A macro that evaluated
  // its operand twice would push the total past 2.
  const auto next = [&] { return ++evaluations; };
  EXPECT_FALSE(panic_of([&] { CHECK_EQ(next(), 1); }));
  EXPECT_FALSE(panic_of([&] { CHECK(next() == 2); }));
  EXPECT_EQ(evaluations, 2);
}

TEST(Check, IntegersOfMixedSignednessCompareByValue) {
  // -1 converted to unsigned would equal the maximum; by value it does not.
  const auto raised = panic_of([] { CHECK_EQ(std::numeric_limits<std::uint32_t>::max(), -1); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "assertion `left == right` failed\n  left: 4294967295\n right: -1");
  EXPECT_FALSE(panic_of([] { CHECK_EQ(std::size_t{1}, 1); }));
}

TEST(Check, CheckedIndexGivesTheElementOrPanicsAtTheIndexExpression) {
  std::vector<std::string> names{"first"};
  EXPECT_EQ(CHECKED_INDEX(names, 0), "first");
  CHECKED_INDEX(names, 0) = "changed";  // a reference into the sequence, not a copy
  EXPECT_EQ(names[0], "changed");

  const std::vector<std::string> empty;
  // Two lines down, past the opening of the lambda, is the index expression itself.
  const std::uint32_t line = __LINE__ + 2;
  const auto raised = panic_of([&] {
    // The sequence is const here, so the element comes back as a const reference; the assignment
    // above went through a mutable one.
    const std::string& first = CHECKED_INDEX(empty, 0);
    (void)first;
  });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "index out of bounds: the len is 0 but the index is 0");
  EXPECT_EQ(raised->location.line, line);
  // Four spaces and the 27 characters of `const std::string& first = ` come before it.
  EXPECT_EQ(raised->location.column, 32U);  // where CHECKED_INDEX stands
  // The sequence holds one element by now, so the text shows its real length beside the index
  // asked for.
  EXPECT_EQ(panic_of([&] { (void)CHECKED_INDEX(names, 3); })->message,
            "index out of bounds: the len is 1 but the index is 3");
}

TEST(Termination, ZeroSucceedsAndAnyOtherCodeFailsWithItsValue) {
  // Success is the absence of a text; a failure is returned as a text and not raised as a panic.
  EXPECT_EQ(testrun::checks::check_termination_value(0), std::nullopt);
  EXPECT_EQ(testrun::checks::check_termination_value(3),
            "the test returned a termination value with a non-zero status code (3) which "
            "indicates a failure");
  EXPECT_EQ(testrun::checks::check_termination_value(-1),
            "the test returned a termination value with a non-zero status code (-1) which "
            "indicates a failure");
  // The lowest 32-bit value has no positive counterpart, so code that negated it to print the
  // digits would overflow.
  EXPECT_EQ(testrun::checks::check_termination_value(std::numeric_limits<std::int32_t>::min()),
            "the test returned a termination value with a non-zero status code (-2147483648) "
            "which indicates a failure");
}

}  // namespace
