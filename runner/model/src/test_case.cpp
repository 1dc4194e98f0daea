/*
 * Sorts verdicts and test cases by simple rules: what counts as a failure, how many tests a tally
 * holds, and which mode text and time limits a test gets.
 */
#include "testrun/model/test_case.hpp"

#include "testrun/model/settings.hpp"

namespace testrun::model {

bool is_failure(const TestVerdict& verdict) {
  return std::holds_alternative<Failed>(verdict) || std::holds_alternative<FailedWithMessage>(verdict) ||
         std::holds_alternative<TimedOut>(verdict);
}

std::uint64_t current_count(const RunTally& tally) {
  return tally.passed + tally.failed + tally.ignored + tally.measured;
}

std::optional<std::string_view> mode_text(const TestCase& test) {
  // The first match wins, so an ignored test gives no text even if it should panic.
  if (test.ignore) return std::nullopt;
  if (!std::holds_alternative<NoPanic>(test.panic_expectation)) return "should panic";
  if (test.compile_fail) return "compile fail";
  if (test.no_run) return "compile";
  return std::nullopt;
}

TimeLimit thresholds(const TestCase& test, const std::optional<TimeLimits>& limits) {
  // Absent limits become default-built ones; an Unspecified category uses neither and gets 60 and
  // 120 seconds.
  const TimeLimits chosen = limits.value_or(TimeLimits{});
  switch (test.category) {
    case TestCategory::Unit:
      return chosen.unit;
    case TestCategory::Integration:
      return chosen.integration;
    case TestCategory::Documentation:
      return chosen.documentation;
    case TestCategory::Unspecified:
      break;
  }
  return TimeLimit{std::chrono::seconds(60), std::chrono::seconds(120)};
}

}  // namespace testrun::model
