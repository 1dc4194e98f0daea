// A file that also uses another library's CHECK: with TESTRUN_NO_SHORT_MACROS the short
// forms stay undefined, and the prefixed ones work.
#define TESTRUN_NO_SHORT_MACROS
#include "testrun/check.hpp"
#include "testrun/checks/panic_hook.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support/quiet_panics.hpp"

// A logging library's own CHECK, defined after ours as it would be.
#define CHECK(condition) (logged_failures += (condition) ? 0 : 1)
#define INFO 0

namespace {

int logged_failures = 0;

TEST(NoShortMacros, OtherLibrariesKeepTheirNamesAndThePrefixedFormsWork) {
  CHECK(1 == 2);
  EXPECT_EQ(logged_failures, 1);
  EXPECT_EQ(INFO, 0);
  test_support::QuietPanics quiet;
  std::optional<std::string> message;
  try {
    TESTRUN_INFO("prefixed");
    TESTRUN_CHECK_EQ(1, 2);
  } catch (const testrun::Panic& raised) {
    testrun::panic_caught();
    message = testrun::checks::panic_text(raised);
  }
  EXPECT_EQ(message, "assertion `left == right` failed\n  left: 1\n right: 2\n  context: prefixed");
}

}  // namespace
