// Positions as the compiler gives them, alike under every compiler the consumer is built
// with: a check stands at its own name, a panic raised by a call at the call's parenthesis and
// a registered test at the place its name has when written right after the macro's
// parenthesis, wherever the arguments are written.
#include <testrun/testrun.hpp>

#include <cstdint>
#include <vector>

namespace {

template <class Body>
testrun::PanicLocation where_it_panics(Body body) {
  try {
    body();
  } catch (const testrun::Panic& raised) {
    testrun::panic_caught();
    return raised.location();
  }
  return {};
}

struct Empty {};

}  // namespace

TESTRUN_TEST(checks_stand_at_their_names) {
  struct Case {
    testrun::PanicLocation where;
    std::uint32_t line;
    std::uint32_t column;
  };
  const std::vector<int> values{1, 2, 3};
  // The layouts are the point here: a formatter must not join the lines.
  // clang-format off
  const std::uint32_t line = __LINE__;
  const Case cases[] = {
      {where_it_panics([] { CHECK_EQ(1, 2); }), line + 2, 29},
      {where_it_panics([] { TESTRUN_CHECK(   1 == 2 ); }), line + 3, 29},
      {where_it_panics([] {
         CHECK(
             1 == 2,
             "on lines of its own");
       }),
       line + 5, 10},
      {where_it_panics([&] { (void)CHECKED_INDEX(values, 3); }), line + 10, 36},
      {where_it_panics([] { CHECK_NEAR(1.0, 2.0, 0.5); }), line + 11, 29},
      {where_it_panics([] { CHECK_THROWS_AS(throw 1, Empty); }), line + 12, 29},
      {where_it_panics([] { testrun::panic("raised"); }), line + 13, 43},
  };
  // clang-format on
  for (const Case& expected : cases) {
    INFO("the check expected at ", expected.line, ":", expected.column);
    CHECK_EQ(expected.where.line, expected.line);
    CHECK_EQ(expected.where.column, expected.column);
  }
}

// clang-format off
TESTRUN_TEST( registered_with_blanks ) {}

  TESTRUN_TEST_F(Empty,
                 registered_on_the_next_line) {}
// clang-format on
