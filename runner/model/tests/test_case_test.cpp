#include "testrun/model/test_case.hpp"

#include <gtest/gtest.h>

namespace {

using namespace testrun::model;

// The driver's fail-fast and the build farm's JUnit file count failures by this one rule.
TEST(IsFailure, CountsFailedWithAndWithoutMessageAndTimedOut) {
  const struct {
    TestVerdict verdict;
    bool failure;
  } cases[] = {
      {Passed{}, false},  {Failed{}, true},    {FailedWithMessage{"m"}, true},
      {Ignored{}, false}, {Measured{}, false}, {TimedOut{}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_failure(c.verdict), c.failure) << "verdict index " << c.verdict.index();
  }
}

}  // namespace
