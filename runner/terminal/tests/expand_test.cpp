/*
 * Checks the expansion of capability strings, the small stack language of terminfo, against a
 * table of cases. Each row gives a string, its integer parameters, and either the exact bytes or
 * the exact error text. One test body runs the rows, and each row makes its own call, so none
 * depends on another. The rows are grouped by topic, so the suite name of a failure tells which
 * part of the language broke.
 */
#include "testrun/terminal/internal/expand.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fails flag decides whether expected is compared with the result or with the error; ok and
// err set the two together.
struct Case {
  const char* capability;
  std::vector<std::int32_t> params;
  std::string expected;  // the bytes, or the error text when failing
  bool fails = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.capability << '"'; }

class ExpandTest : public testing::TestWithParam<Case> {};

TEST_P(ExpandTest, GivesBytesOrError) {
  const Case& c = GetParam();
  const auto result = testrun::terminal::expand_capability(c.capability, c.params);
  if (c.fails) {
    // The message is only evaluated when the assertion fails, so the result is dereferenced only
    // when it holds a value.
    ASSERT_FALSE(result.has_value()) << "expanded to " << testing::PrintToString(*result);
    EXPECT_EQ(result.error(), c.expected);
  } else {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.expected);
  }
}

// The capability is kept as a pointer and must outlive the tests, which string literals do.
Case ok(const char* cap, std::vector<std::int32_t> params, std::string expected) {
  return Case{cap, std::move(params), std::move(expected), false};
}
Case err(const char* cap, std::vector<std::int32_t> params, std::string error) {
  return Case{cap, std::move(params), std::move(error), true};
}

// Parameters 1 to 9 are pushed in order and each %d pops the top, hence "987654321". A lone % at
// the end is dropped without an error.
INSTANTIATE_TEST_SUITE_P(
    Plain, ExpandTest,
    testing::Values(ok("\x1b[3%p1%dm", {2}, "\x1b[32m"), ok("abc", {}, "abc"), ok("100%%", {}, "100%"),
                    ok("%p1%p2%p3%p4%p5%p6%p7%p8%p9%d%d%d%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "987654321"),
                    ok("%p1%d%p9%d", {}, "00"),                         // missing parameters are 0
                    ok("%p1%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "1"),  // extras ignored
                    ok("%p1%c%p2%c", {65, 0}, std::string("A\x80")),    // 0 writes 0x80
                    ok("%p1%c", {0x141}, "A"),                          // low byte only
                    ok("trailing %", {}, "trailing ")));

// In the first row a is 7 and Z is 9; Z is pushed before a, so a is popped first and "79" comes
// out. %i adds 1 to the first two parameters only: 4, 9, 5 become 5, 10, 5. The lone byte 0xE9 is
// reported as the code point U+00E9, encoded in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    StackAndVariables, ExpandTest,
    testing::Values(ok("%p1%Pa%p2%PZ%gZ%ga%d%d", {7, 9}, "79"), ok("%ga%gA%d%d", {}, "00"),  // fresh each time
                    ok("%'A'%d", {}, "65"), ok("%{0}%{2147483647}%d%d", {}, "21474836470"), ok("%{}%d", {}, "0"),
                    ok("%i%p1%d;%p2%d;%p3%d", {4, 9, 5}, "5;10;5"), err("%p0", {}, "bad param number"),
                    err("%px", {}, "bad param number"), err("%P1", {1}, "bad variable name in %P"),
                    err("%Pa", {}, "stack is empty"), err("%g!", {}, "bad variable name in %g"),
                    err("%'AB", {}, "malformed character constant"), err("%{12a}", {}, "bad int constant"),
                    err("%{2147483648}", {}, "int constant too large"), err("%l", {}, "stack is empty"),
                    err("%p1%l", {}, "a non-str was used with %l"), err("%d", {}, "stack is empty"),
                    err("%c", {}, "stack is empty"), err("%p1%+", {}, "stack is empty"),
                    err("%!", {}, "stack is empty"), err("%p1%s", {}, "non-number on stack with %s"),
                    err("%s", {}, "stack is empty"), err("%z", {}, "unrecognized format option z"),
                    err("%\xe9", {}, "unrecognized format option \xc3\xa9")));

// The right operand is on top of the stack, so 3 and 4 give -1 for %-. Division truncates towards
// zero: -7 / 2 is -3 with remainder -1. The bit row pushes 8, 14 and 6 and pops them in reverse as
// "6148". Only values above 0 count as true, so 1 and -1 give 0 for %A and 1 for %O. The smallest
// integer is written as -2147483647 - 1 because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExpandTest,
    testing::Values(ok("%p1%p2%+%d", {3, 4}, "7"), ok("%p1%p2%-%d", {3, 4}, "-1"), ok("%p1%p2%*%d", {3, 4}, "12"),
                    ok("%p1%p2%/%d", {-7, 2}, "-3"), ok("%p1%p2%m%d", {-7, 2}, "-1"),
                    ok("%p1%p2%+%d", {2147483647, 1}, "-2147483648"),  // wraps
                    ok("%p1%p2%*%d", {65536, 65536}, "0"), ok("%p1%p2%/%d", {-2147483647 - 1, -1}, "-2147483648"),
                    ok("%p1%p2%m%d", {-2147483647 - 1, -1}, "0"), err("%p1%p2%/", {1, 0}, "division by zero"),
                    err("%p1%p2%m", {1, 0}, "division by zero"), ok("%p1%p2%&%p1%p2%|%p1%p2%^%d%d%d", {12, 10}, "6148"),
                    ok("%p1%p2%=%p1%p2%<%p1%p2%>%d%d%d", {1, 2}, "010"), ok("%p1%p2%A%p1%p2%O%d%d", {1, -1}, "10"),
                    ok("%p1%p2%A%p1%p2%O%d%d", {0, 0}, "00"),
                    ok("%p1%!%p2%!%p3%!%d%d%d", {0, -3, 5}, "011"),  // not greater than 0 gives 1
                    ok("%p1%~%d", {5}, "-6")));

// Skipping a false branch has to count nested conditionals: with {0, 1}, stopping at the inner %e
// would write Y instead of Z. In the setaf rows 10 fails the test against 8, passes the one
// against 16, and becomes 9 followed by 10 - 8 = 2.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, ExpandTest,
    testing::Values(ok("%?%p1%t yes%e no%;!", {1}, " yes!"), ok("%?%p1%t yes%e no%;!", {0}, " no!"),
                    ok("%?%p1%tA%;B", {0}, "B"),
                    // nested conditional skipped as a whole, else-if chains
                    ok("%?%p1%t%?%p2%tX%eY%;%eZ%;", {0, 1}, "Z"), ok("%?%p1%t%?%p2%tX%eY%;%eZ%;", {1, 0}, "Y"),
                    ok("%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", {2}, "b"),
                    ok("%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", {3}, "c"),
                    // the 256-colour xterm setaf
                    ok("\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {10}, "\x1b[92m"),
                    ok("\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {200}, "\x1b[38;5;200m"),
                    err("%t", {}, "stack is empty")));

// Precision pads with zeros before width pads with spaces, so 42 under %5.3d is "042" and then "
// 042". The colon lets - and + be read as flags, since %- and %+ are operators. Width and
// precision may reach 65535; two such fields give 131070 bytes and pass, three give 196605 and
// fail.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExpandTest,
    testing::Values(ok("%p1%o|%p1%x|%p1%X", {255}, "377|ff|FF"), ok("%p1%x", {-1}, "ffffffff"),
                    ok("%p1%o", {-1}, "37777777777"), ok("%p1%d", {-2147483647 - 1}, "-2147483648"),
                    ok("%p1%5d|%p1%.3d|%p1%5.3d", {42}, "   42|042|  042"), ok("%p1%:-5d|", {42}, "42   |"),
                    ok("%p1%:+d|%p1%:+.4d", {42}, "+42|+042"), ok("%p1%:+d", {-42}, "-42"), ok("%p1%.3d", {-5}, "-005"),
                    ok("%p1% d|%p1% .3d", {5}, " 5| 005"), ok("%p1%#o|%p1%#.4o|%p2%#o", {8, 0}, "010|0010|00"),
                    ok("%p1%#x|%p1%#X|%p2%#x", {255, 0}, "0xff|0XFF|0"), ok("%p1%#.4x", {10}, "0x000a"),
                    ok("%p1%:-#8x|", {255}, "0xff    |"), ok("%p1%:# -+5d|", {7}, "+7   |"),
                    ok("%p1%65535d", {1}, std::string(65534, ' ') + "1"),
                    ok("%p1%65535d%p1%65535d", {1}, std::string(65534, ' ') + "1" + std::string(65534, ' ') + "1"),
                    err("%p1%65535d%p1%65535d%p1%65535d", {1}, "expansion too long"),
                    err("%p1%65536d", {1}, "format width overflow"),
                    err("%p1%.65536d", {1}, "format precision overflow"),
                    err("%p1%99999999999999999999d", {1}, "format width overflow"),
                    err("%p1%.3.4d", {1}, "invalid format specifier"), err("%p1%5-d", {1}, "invalid format specifier"),
                    err("%p1%:5s", {1}, "non-number on stack with %s"), err("%:d", {}, "stack is empty")));

}  // namespace
