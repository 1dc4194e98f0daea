#include "testrun/core/bench.hpp"

#include <gtest/gtest.h>

namespace testrun::core {
namespace {

int g_calls = 0;
void count_call() { ++g_calls; }

// Whatever a benchmark body hands to iter() runs: a function, a lambda with state of its
// own, a lambda that must not be changed.
TEST(Bencher, SingleModeRunsAnyRoutineOnce) {
  Bencher bencher(Bencher::Mode::Single);
  g_calls = 0;
  bencher.iter(count_call);
  bencher.iter(&count_call);
  int mutable_calls = 0;
  bencher.iter([calls = 0, &mutable_calls]() mutable { mutable_calls = ++calls; });
  int const_calls = 0;
  const auto counted = [&const_calls] { ++const_calls; };
  bencher.iter(counted);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(mutable_calls, 1);
  EXPECT_EQ(const_calls, 1);
  EXPECT_EQ(bencher.summary(), nullptr);
}

TEST(Bencher, MeasureModeKeepsTheFirstCallsStatistics) {
  Bencher bencher(Bencher::Mode::Measure);
  bencher.bytes = 1000;
  long long calls = 0;
  bencher.iter([&calls] { ++calls; });
  ASSERT_NE(bencher.summary(), nullptr);
  const model::BenchSummary first = *bencher.summary();
  EXPECT_GT(calls, 5);
  EXPECT_GT(first.median, 0);
  EXPECT_GT(first.mb_s, 0U);
  const long long after_first = calls;
  bencher.iter([&calls] { ++calls; });
  EXPECT_EQ(calls, after_first);  // only the first call counts
}

TEST(Bencher, ABodyThatNeverIteratesGivesAnEmptySummary) {
  const model::BenchSummary summary = run_benchmark([](Bencher&) {});
  EXPECT_EQ(summary.median, 0);
  EXPECT_EQ(summary.mb_s, 0U);
}

}  // namespace
}  // namespace testrun::core
