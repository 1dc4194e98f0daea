// Checks as another project writes them (tests/fixtures/checks_fixture_tests.cpp), run from
// outside: the exact failure texts and positions in the console report, and exceptions
// that end a body as panics with their what().
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"

namespace {

const std::string FIXTURE = CHECKS_FIXTURE_EXE;
const std::string SOURCE = "tests/fixtures/checks_fixture_tests.cpp";

// "{file}:{line}:{column}" of the first line of the fixture's source that holds marker, at
// the column where it begins.
std::string position_of(const std::string& marker) {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + SOURCE);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto at = line.find(marker); at != std::string::npos) {
      return SOURCE + ":" + std::to_string(number) + ":" + std::to_string(at + 1);
    }
  }
  ADD_FAILURE() << marker << " is not in " << SOURCE;
  return {};
}

// The captured output shown for the one test run, with its thread id as (ID).
std::string failure_output_of(const std::string& name) {
  const auto result = test_support::run(FIXTURE, {"--exact", name});
  EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
  const std::string header = "---- " + name + " stdout ----\n";
  const auto from = result.out.find(header);
  const auto to = result.out.find("\n\nfailures:\n    ");
  if (from == std::string::npos || to == std::string::npos) {
    ADD_FAILURE() << result.out;
    return {};
  }
  const std::string shown = result.out.substr(from + header.size(), to - from - header.size());
  return std::regex_replace(shown, std::regex("' \\([0-9]+\\) panicked"), "' (ID) panicked");
}

const std::string NOTE = "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";

TEST(Checks, FailureTextsShowValuesMessagesAndPositions) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"float_sum_is_shown", "\nthread 'float_sum_is_shown' (ID) panicked at " + position_of("CHECK_EQ(0.1") +
                                 ":\nassertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3\n" +
                                 NOTE},
      {"message_after_a_comma", "\nthread 'message_after_a_comma' (ID) panicked at " + position_of("CHECK(1 == 2") +
                                    ":\nassertion failed: 1 == 2: should fail\n  left: 1\n right: 2\n" + NOTE},
      {"throws_nothing", "\nthread 'throws_nothing' (ID) panicked at " + position_of("CHECK_THROWS_AS(") +
                             ":\nassertion `expression throws std::invalid_argument` failed\n"
                             " expression: parse_digit('7')\n      threw: nothing\n" +
                             NOTE},
      {"context_reaches_helpers",
       "\nthread 'context_reaches_helpers' (ID) panicked at " + position_of("CHECK_EQ(value % 2") +
           ":\nassertion `left == right` failed\n  left: 1\n right: 0\n  context: table of evens\n"
           "  context: row 2\n  context: value 5\n" +
           NOTE},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_output_of(c.name), c.shown) << c.name;
}

// The body goes on after each soft failure (it prints after them) and fails at its end with
// all of them in order, each at its own position.
TEST(Checks, SoftChecksReportEveryFailureWhenTheBodyEnds) {
  const std::string first = position_of("SOFT_CHECK_EQ(values");
  EXPECT_EQ(failure_output_of("soft_checks_go_on"),
            "still running\n\nthread 'soft_checks_go_on' (ID) panicked at " + first + ":\n3 failures:\n" + first +
                ": assertion `left == right` failed\n  left: 3\n right: 2\n" + position_of("SOFT_CHECK(values") +
                ": assertion failed: values[0] > values[1]\n  left: 1\n right: 2\n" + position_of("SOFT_CHECK_NEAR") +
                ": assertion `|left - right| <= 0.125` failed\n  left: 0.5\n right: 0.75\n" + NOTE);
}

// A std::exception that ends a body is a panic whose text is its what().
TEST(Checks, AnExceptionIsAPanicWithItsWhat) {
  const auto expected = test_support::run(FIXTURE, {"--exact", "exception_is_the_expected_panic"});
  EXPECT_EQ(expected.exit_code, 0) << expected.out;
  EXPECT_NE(expected.out.find("test exception_is_the_expected_panic - should panic ... ok\n"), std::string::npos)
      << expected.out;

  const auto other = test_support::run(FIXTURE, {"--exact", "exception_is_another_panic"});
  EXPECT_EQ(other.exit_code, 101) << other.out;
  EXPECT_NE(other.out.find("test body threw an exception of type `std::invalid_argument`: bad digit\n" + NOTE +
                           "note: panic did not contain expected string\n      panic message: \"bad digit\"\n"
                           " expected substring: \"bad letter\"\n"),
            std::string::npos)
      << other.out;
}

}  // namespace
