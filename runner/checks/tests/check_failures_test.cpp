// Checks that go on (SOFT_CHECK...) and context messages (INFO): what a body's failures
// carry, in which order, and where they are reported.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_support/quiet_panics.hpp"
#include "testrun/check.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/test_body.hpp"

namespace {

using testrun::Panic;
using testrun::checks::run_test_body;

const std::string THIS_FILE = __FILE__;

// What a panic carried, as the assertions below compare it.
struct Ending {
  std::string message;
  testrun::PanicLocation location;
};

// Runs body as the runner runs a test body; the panic that ended it, if any.
std::optional<Ending> ending_of(const std::function<void()>& body) {
  test_support::QuietPanics quiet;
  try {
    run_test_body(body);
  } catch (const Panic& raised) {
    testrun::panic_caught();
    return Ending{testrun::checks::panic_text(raised), raised.location()};
  }
  return std::nullopt;
}

std::string at(std::uint32_t line, std::uint32_t column) {
  return THIS_FILE + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

TEST(SoftCheck, TheBodyGoesOnAndFailsAtItsEndWithEveryFailureInOrder) {
  int reached = 0;
  const std::uint32_t line = __LINE__ + 2;
  const auto ended = ending_of([&] {
    SOFT_CHECK_EQ(1, 2);
    SOFT_CHECK(reached == 5, "first pass");
    SOFT_CHECK_EQ(3, 3);  // passes: not listed
    SOFT_CHECK_THROWS(reached++);
    reached = 10;
  });
  EXPECT_EQ(reached, 10);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->message, "3 failures:\n" + at(line, 5) + "assertion `left == right` failed\n  left: 1\n right: 2\n" +
                                at(line + 1, 5) + "assertion failed: reached == 5: first pass\n  left: 0\n right: 5\n" +
                                at(line + 3, 5) +
                                "assertion `expression throws` failed\n expression: reached++\n      threw: nothing");
  EXPECT_EQ(ended->location.line, line);  // the report's header names the first
}

TEST(SoftCheck, OneFailureIsReportedAsItselfAndNoneEndsNothing) {
  const std::uint32_t line = __LINE__ + 1;
  const auto ended = ending_of([] { SOFT_CHECK_LT(2, 1); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->message, "assertion `left < right` failed\n  left: 2\n right: 1");
  EXPECT_EQ(ended->location.line, line);
  EXPECT_FALSE(ending_of([] { SOFT_CHECK_NE(1, 2); }));
}

TEST(SoftCheck, AStoppingFailureComesLastAfterTheRecordedOnes) {
  const std::uint32_t line = __LINE__ + 2;
  const auto ended = ending_of([] {
    SOFT_CHECK(false);
    CHECK_EQ(1, 2);
    SOFT_CHECK(false, "never reached");
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->message, "2 failures:\n" + at(line, 5) + "assertion failed: false\n" + at(line + 1, 5) +
                                "assertion `left == right` failed\n  left: 1\n right: 2");
  EXPECT_EQ(ended->location.line, line + 1);
}

// A body that catches a panic carrying the records still fails with them at its end.
TEST(SoftCheck, RecordsSurviveACaughtPanic) {
  const auto ended = ending_of([] {
    SOFT_CHECK(false, "recorded");
    CHECK_THROWS([] { CHECK(false); }());
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->message, "assertion failed: false: recorded");
}

// A C++ exception ends the body: the records are reported before it goes on to the runner.
TEST(SoftCheck, AnExceptionLeavingTheBodyReportsTheRecordsFirst) {
  std::vector<std::string> reports;
  const testrun::checks::PanicHook previous = testrun::checks::take_panic_hook();
  testrun::checks::set_panic_hook([&](const testrun::checks::PanicInfo& info) { reports.emplace_back(info.message); });
  EXPECT_THROW(run_test_body([] {
                 SOFT_CHECK_EQ(1, 2, "before");
                 throw std::runtime_error("then this");
               }),
               std::runtime_error);
  testrun::checks::set_panic_hook(previous);
  EXPECT_EQ(reports, std::vector<std::string>{"assertion `left == right` failed: before\n  left: 1\n right: 2"});
}

// A thread that runs no test body keeps no records: there a soft check stops at once.
TEST(SoftCheck, OutsideATestBodyASoftCheckStops) {
  std::optional<std::string> message;
  std::thread([&] {
    test_support::QuietPanics quiet;
    try {
      SOFT_CHECK_EQ(1, 2);
    } catch (const Panic& raised) {
      testrun::panic_caught();
      message = testrun::checks::panic_text(raised);
    }
  }).join();
  EXPECT_EQ(message, "assertion `left == right` failed\n  left: 1\n right: 2");
}

void check_row(int value) {
  INFO("value ", value);
  CHECK_EQ(value % 2, 0);
}

TEST(Info, FailuresInScopeCarryTheContextOutermostFirst) {
  const auto ended = ending_of([] {
    INFO("table ", std::string("primes"), ' ', 2.5);
    for (int row = 0; row < 3; ++row) {
      INFO("row ", row);
      if (row < 2) continue;
      check_row(3);
    }
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->message,
            "assertion `left == right` failed\n  left: 1\n right: 0\n  context: table primes 2.5\n"
            "  context: row 2\n  context: value 3");

  // Out of scope, a context is gone; a recorded failure keeps the context it had.
  const auto later = ending_of([] {
    {
      INFO("inner");
      SOFT_CHECK(false);
    }
    CHECK(false);
  });
  ASSERT_TRUE(later);
  EXPECT_NE(later->message.find("assertion failed: false\n  context: inner\n"), std::string::npos) << later->message;
  EXPECT_EQ(later->message.substr(later->message.size() - 25), ": assertion failed: false") << later->message;
}

}  // namespace
