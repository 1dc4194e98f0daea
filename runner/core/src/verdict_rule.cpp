/*
 * Turns how a test's body ended into its verdict: a skip wins outright, then the panic expectation
 * is checked, and only a test that met it is held against its time limit.
 */
#include "testrun/core/internal/verdict_rule.hpp"

#include <string>
#include <utility>

#include "testrun/checks/position_text.hpp"
#include "testrun/debug_text.hpp"
#include "testrun/model/environment.hpp"

namespace testrun::core {

model::TestVerdict assess_outcome(const model::TestCase& test, const BodyOutcome& outcome,
                                  const std::optional<model::TimeLimits>& time_limits,
                                  std::optional<model::Duration> exec_time) {
  if (const auto* skipped = std::get_if<SkippedBody>(&outcome)) return model::Ignored{true, skipped->reason};
  model::TestVerdict verdict = model::Passed{};
  // Null when the body ended without a panic.
  const auto* payload = std::get_if<PanicPayload>(&outcome);
  if (std::holds_alternative<model::NoPanic>(test.panic_expectation)) {
    if (payload != nullptr) return model::Failed{};
  } else if (payload == nullptr) {
    std::string message = "test did not panic as expected";
    // Without a source path there is no position to name, and the message ends after "expected".
    if (!test.source_path.empty()) {
      message += " at " + checks::position_text(test.source_path, test.start_line, test.start_col);
    }
    return model::FailedWithMessage{std::move(message)};
  } else if (const auto* with = std::get_if<model::MustPanicWith>(&test.panic_expectation)) {
    if (!payload->text) {
      return model::FailedWithMessage{"expected panic with string value,\n found non-string value: `" +
                                      testrun::debug_text_of(payload->type_name) +
                                      "`\n     expected substring: " + testrun::debug_text_of(with->expected)};
    }
    // The search is case-sensitive, and an empty expected text is found in every message.
    if (payload->text->find(with->expected) == std::string::npos) {
      return model::FailedWithMessage{
          "panic did not contain expected string\n      panic message: " + testrun::debug_text_of(*payload->text) +
          "\n expected substring: " + testrun::debug_text_of(with->expected)};
    }
  }
  // Reaching the limit already counts: with a critical time of 1000 ms, 1000 ms gives TimedOut and
  // 999 ms stays Passed. Failures have returned above and keep their own verdict.
  if (time_limits && time_limits->fail_on_excess && exec_time &&
      *exec_time >= model::thresholds(test, time_limits).critical_time) {
    verdict = model::TimedOut{};
  }
  return verdict;
}

}  // namespace testrun::core
