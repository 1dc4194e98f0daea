// The checks of the guide's page on writing checks. The tests whose names start with
// `fails_` fail on purpose: the page shows what they print.
#include <testrun/debug_text.hpp>
#include <testrun/testrun.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int parse_digit(char c) {
  // The message ends with the rejected character, so 'x' gives "not a digit: x"; the tests below
  // match only its fixed start.
  if (c < '0' || c > '9') throw std::invalid_argument("not a digit: " + std::string(1, c));
  return c - '0';
}

// An empty vector gives 0.0 / 0.0, a NaN, which no CHECK_NEAR accepts.
double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

void check_digit(char c, int expected) {
  // The context lasts until this function returns, so a failure below names the digit that caused
  // it.
  INFO("digit '", c, "'");
  CHECK_EQ(parse_digit(c), expected);
}

}  // namespace

TESTRUN_TEST(comparisons) {
  const std::vector<int> digits{1, 2, 3};
  CHECK(!digits.empty());
  CHECK(digits.size() == 3u);
  CHECK_EQ(digits.front(), 1);
  CHECK_NE(digits.front(), digits.back());
  CHECK_LT(digits[0], digits[1]);
  CHECK_LE(digits[1], 2);
  CHECK_GT(digits[2], digits[1]);
  CHECK_GE(digits[2], 3, "the last digit");
}

TESTRUN_TEST(floating_point) {
  CHECK_NEAR(mean({0.1, 0.2}), 0.15, 1e-12);
  // The mean is 1e9 + 1, so the difference is 1, while the bound scales to about 1000.
  CHECK_NEAR_REL(mean({1e9, 1e9 + 2}), 1e9, 1e-6);
}

TESTRUN_TEST(exceptions) {
  CHECK_THROWS(parse_digit('x'));
  CHECK_THROWS_AS(parse_digit('x'), std::invalid_argument);
  CHECK_THROWS_WITH(parse_digit('x'), "not a digit");
  CHECK_NOTHROW(parse_digit('7'));
}

TESTRUN_TEST(fails_with_both_sides) {
  const int expected = 5;
  CHECK(parse_digit('4') == expected);
}

TESTRUN_TEST(fails_with_a_message) { CHECK_EQ(mean({1, 2}), 1.0, "the mean of 1 and 2"); }

TESTRUN_TEST(fails_with_every_value_shown) {
  const std::map<std::string, int> counts{{"a", 1}, {"b", 2}};
  const std::map<std::string, int> expected{{"a", 1}, {"b", 3}};
  CHECK_EQ(counts, expected);
}

TESTRUN_TEST(fails_soft_and_goes_on) {
  // Both soft checks fail (1 against 2, then 9 < 5) and are recorded; the last check passes, yet
  // the test fails on return.
  SOFT_CHECK_EQ(parse_digit('1'), 2);
  SOFT_CHECK_LT(parse_digit('9'), 5);
  CHECK_EQ(parse_digit('0'), 0);
}

TESTRUN_TEST(fails_inside_a_helper) {
  // '1' passes; '2' fails as 2 against 1 and stops the body, so '3' is never checked.
  for (const char c : std::string("123")) check_digit(c, 1);
}

TESTRUN_TEST(fails_by_throwing) { (void)parse_digit('?'); }

TESTRUN_TEST(throws_as_it_should, testrun::should_panic("not a digit")) { (void)parse_digit('?'); }

namespace geometry {

struct Point {
  int x;
  int y;
  friend bool operator==(const Point&, const Point&) = default;
};

std::string debug_text(const Point& point) {
  using testrun::debug_text_of;
  return "(" + debug_text_of(point.x) + ", " + debug_text_of(point.y) + ")";
}

}  // namespace geometry

TESTRUN_TEST(fails_with_your_own_text) {
  const geometry::Point corner{1, 2};
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  CHECK_EQ(corner, (geometry::Point{1, 3}));
}
