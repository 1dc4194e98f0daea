#pragma once
// The verdict of a body's outcome: its panic expectation first, then the time check.
#include <optional>

#include "testrun/core/internal/body_outcome.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Pure. A body that skipped is Ignored with its reason, which the record takes when the test
// is joined.
model::TestVerdict assess_outcome(const model::TestCase& test, const BodyOutcome& outcome,
                                  const std::optional<model::TimeLimits>& time_limits,
                                  std::optional<model::Duration> exec_time);

}  // namespace testrun::core
