/*
 * Fills test, result and benchmark records from plain arguments, so that a test case fits on one
 * line and fields not named here keep their defaults.
 */
#pragma once
// Small builders for the records the structured sinks read.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "testrun/model/test_case.hpp"

namespace testrun::reports::testing {

inline testrun::model::TestCase make_test(
    std::string name, testrun::model::TestCategory category = testrun::model::TestCategory::Integration) {
  testrun::model::TestCase test;
  test.name = std::move(name);
  test.category = category;
  return test;
}

// Without an exec_time the result counts as untimed, which differs from a time of zero.
inline testrun::model::CompletedTest completed(testrun::model::TestCase test, testrun::model::TestVerdict verdict,
                                               std::string output = {},
                                               std::optional<testrun::model::Duration> exec_time = std::nullopt) {
  testrun::model::CompletedTest done;
  done.test = std::move(test);
  done.verdict = std::move(verdict);
  done.captured_output = std::move(output);
  done.exec_time = exec_time;
  return done;
}

// Four doubles stand side by side, so a swapped pair still compiles; keep the order median, min,
// max, sum.
inline testrun::model::BenchSummary bench(double median, double min, double max, double sum, std::uint64_t mb_s) {
  testrun::model::BenchSummary summary;
  summary.median = median;
  summary.min = min;
  summary.max = max;
  summary.sum = sum;
  summary.mb_s = mb_s;
  return summary;
}

}  // namespace testrun::reports::testing
