// Cases whose names and reasons CMake would read as syntax. Each row says what it should end
// as; the test that drives this project compares CTest's verdicts with the run's own.
#include <testrun/testrun.hpp>

#include <cstdlib>
#include <string_view>

namespace {

// Failing has no branch of its own in the table's body: such a row fails because it is not
// Passing.
enum class Ends { Passing, Failing, Skipping };

struct Row {
  Ends ends;
};

}  // namespace

// Escapes are resolved by C++ first, so "back\\;slash" holds a single backslash before the
// semicolon. A \x escape takes in every hex digit after it, so a letter from a to f must not
// directly follow one.
TESTRUN_TEST_TABLE(named, const Row& row,
                   {{{Ends::Passing}, "semi;colon"},
                    {{Ends::Passing}, "open[bracket"},
                    {{Ends::Passing}, "close]bracket"},
                    {{Ends::Passing}, "[balanced;brackets]"},
                    {{Ends::Passing}, "ends]"},
                    {{Ends::Passing}, "]==]"},
                    {{Ends::Passing}, "]=]]]"},
                    {{Ends::Passing}, "back\\slash"},
                    {{Ends::Passing}, "ends\\"},
                    {{Ends::Passing}, "back\\;slash"},
                    {{Ends::Passing}, "dollar $ ${HOME} $ENV{PATH} $<CONFIG>"},
                    {{Ends::Passing}, "quote\"d"},
                    {{Ends::Passing}, "hash # tag"},
                    {{Ends::Passing}, "  spaces  around  "},
                    {{Ends::Passing}, "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x9a\x80"},
                    {{Ends::Passing}, "--exact"},
                    {{Ends::Passing}, "*"},
                    {{Ends::Failing}, "fails; [here] \\ $x \"q\" #"},
                    {{Ends::Skipping}, "skips; [here] \\ $x \"q\" #"}}) {
  // Must come before the check, which a Skipping row would fail.
  if (row.ends == Ends::Skipping) testrun::skip("not here; [at all] \\ $x \"q\" # caf\xc3\xa9");
  CHECK(row.ends == Ends::Passing);
}

// Here the brackets come from a type, int[2]; the check holds for both types, since no object type
// has size 0.
TESTRUN_TEST_TYPED(typed, T, int[2], char) { CHECK(sizeof(T) >= 1); }

// The body would fail if it ran, so a lost ignore mark shows up as a failure.
TESTRUN_TEST(ignored_with_syntax, testrun::ignore("not today; [maybe] \\ $x \"q\" # caf\xc3\xa9")) { CHECK(false); }
TESTRUN_TEST(ignored_with_an_open_bracket, testrun::ignore("unbalanced [ bracket")) { CHECK(false); }
TESTRUN_TEST(ignored_without_a_reason, testrun::ignore()) { CHECK(false); }

// Passes only when the environment has A=1 and B=2. The null tests come first because a
// string_view must not be built from a null pointer.
TESTRUN_TEST(sees_both_variables) {
  const char* a = std::getenv("A");
  const char* b = std::getenv("B");
  CHECK(a != nullptr && std::string_view(a) == "1");
  CHECK(b != nullptr && std::string_view(b) == "2");
}

TESTRUN_TEST(grüße_in_the_name) { CHECK(true); }
