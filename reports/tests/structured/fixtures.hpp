/*
 * Builds runner records by plain assignment, computing and checking nothing; fields no builder
 * sets keep what default initialisation gives them.
 */
#pragma once
// Small builders for the records the structured sinks read.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "model/test_case.hpp"

namespace reports::testing {

inline runner::TestCase make_test(std::string name, runner::TestCategory category = runner::TestCategory::Integration) {
  runner::TestCase test;
  test.name = std::move(name);
  test.category = category;
  return test;
}

// Arguments are taken by value and then moved, so a caller's named test stays usable for another
// record. Without exec_time the record holds nullopt, which differs from a zero duration.
inline runner::CompletedTest completed(runner::TestCase test, runner::TestVerdict verdict, std::string output = {},
                                       std::optional<runner::Duration> exec_time = std::nullopt) {
  runner::CompletedTest done;
  done.test = std::move(test);
  done.verdict = std::move(verdict);
  done.captured_output = std::move(output);
  done.exec_time = exec_time;
  return done;
}

// The four doubles are adjacent, so swapped arguments still compile: median comes first, before
// min.
inline runner::BenchSummary bench(double median, double min, double max, double sum, std::uint64_t mb_s) {
  runner::BenchSummary summary;
  summary.median = median;
  summary.min = min;
  summary.max = max;
  summary.sum = sum;
  summary.mb_s = mb_s;
  return summary;
}

}  // namespace reports::testing
