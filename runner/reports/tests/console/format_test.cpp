/*
 * Checks the plain-text pieces of the console report and the run log by comparing whole strings,
 * so a changed space, digit or separator fails. Rows of inputs and expected texts go through the
 * time, number, benchmark and name formatters. The run log cases then show how those pieces join
 * up: a verdict text, the test name and an optional time on one line.
 */
#include "testrun/reports/internal/format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testrun/reports/run_log.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::reports {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(Format, TestAndRunTimesRoundToNearest) {
  struct Case {
    testrun::model::Duration duration;
    std::string test_time;
    std::string run_time;
  };
  // Test times keep three decimals and run times two, rounded separately from the full duration.
  // 4,500,001 ns is just over 4.5 ms, so it gives 0.005s, yet it is under half of a hundredth and
  // gives 0.00s. 999,999,999 ns carries over into the whole second in both. Minutes are not split
  // off: 3723 s stays 3723.
  const Case cases[] = {
      {milliseconds(4), "0.004s", "0.00s"},          {milliseconds(2500), "2.500s", "2.50s"},
      {milliseconds(310), "0.310s", "0.31s"},        {nanoseconds(4'499'999), "0.004s", "0.00s"},
      {nanoseconds(4'500'001), "0.005s", "0.00s"},   {nanoseconds(5'000'001), "0.005s", "0.01s"},
      {nanoseconds(999'999'999), "1.000s", "1.00s"}, {seconds(3723) + milliseconds(1), "3723.001s", "3723.00s"},
      {nanoseconds(0), "0.000s", "0.00s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_test_time(c.duration), c.test_time) << c.duration.count();
    EXPECT_EQ(format_run_time(c.duration), c.run_time) << c.duration.count();
  }
  EXPECT_DOUBLE_EQ(seconds_of(seconds(1) + milliseconds(250)), 1.25);
}

TEST(Format, ThousandsSeparators) {
  // At most three separators are written. 1e9 uses all three, so 1e12 keeps four digits in its
  // leading group and reads 1000,000,000,000.00.
  const std::pair<double, std::string> cases[] = {
      {1234567.891, "1,234,567.89"}, {999.5, "999.50"}, {1000, "1,000.00"},        {5.25, "5.25"},
      {1000005.25, "1,000,005.25"},  {0, "0.00"},       {1e9, "1,000,000,000.00"}, {1e12, "1000,000,000,000.00"},
      {12345, "12,345.00"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(with_thousands(value), expected) << value;
}

TEST(Format, BenchmarkText) {
  // The median is right-aligned in 14 columns, here ten spaces before 0.50. With min and max not
  // set, the spread prints as 0.00.
  testrun::model::BenchSummary half;
  half.median = 0.5;
  EXPECT_EQ(bench_text(half), "          0.50 ns/iter (+/- 0.00)");

  testrun::model::BenchSummary big;
  big.median = 1234567.891;
  // The figure after +/- is max - min, so 3500 - 1000 gives 2,500.00.
  big.min = 1000;
  big.max = 3500;
  EXPECT_EQ(bench_text(big), "  1,234,567.89 ns/iter (+/- 2,500.00)");
  // A throughput of zero leaves the MB/s part out, which is why the same summary gains it only
  // now.
  big.mb_s = 100;
  EXPECT_EQ(bench_text(big), "  1,234,567.89 ns/iter (+/- 2,500.00) = 100 MB/s");

  testrun::model::BenchSummary wide;  // wider than the field: never cut
  wide.median = 123456789012.5;
  EXPECT_EQ(bench_text(wide), "123,456,789,012.50 ns/iter (+/- 0.00)");
}

TEST(Format, ShortestDecimalHasNoExponent) {
  // 1e21 and 1e-7 are here because shortest-form number printing commonly turns to an exponent at
  // such sizes.
  const std::pair<double, std::string> cases[] = {
      {1, "1"}, {0.25, "0.25"}, {0.0015, "0.0015"}, {0, "0"}, {1e21, "1000000000000000000000"}, {1e-7, "0.0000001"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(shortest_decimal(value), expected);
}

TEST(Format, FilledNameCountsCharactersAndNeverCuts) {
  testrun::model::TestCase test;
  test.name = "ab";
  EXPECT_EQ(filled_name(test, 5), "ab");  // fill None
  test.name_fill = testrun::model::NameFill::Right;
  EXPECT_EQ(filled_name(test, 5), "ab   ");
  EXPECT_EQ(filled_name(test, 1), "ab");
  test.name = "\xC3\xA9t\xC3\xA9";  // "été": three characters, five bytes
  // Padding counts characters: three of them in a width of 4 leave one space. Counting the five
  // bytes would add none.
  EXPECT_EQ(filled_name(test, 4), "\xC3\xA9t\xC3\xA9 ");
  EXPECT_EQ(testrun::text::scalar_count("\xC3\xA9t\xC3\xA9"), 3U);
}

TEST(RunLog, LinePerVerdict) {
  testrun::model::TestCase test;
  test.name = "a";
  test.name_fill = testrun::model::NameFill::Right;  // the log never fills
  testrun::model::TestCase with_message = test;
  with_message.ignore_message = "slow";
  testrun::model::BenchSummary summary;
  summary.median = 0.5;

  struct Case {
    testrun::model::TestCase test;
    testrun::model::TestVerdict verdict;
    std::optional<testrun::model::Duration> time;
    std::string expected;
  };
  // The failure text travels in the verdict, but the ignore text comes from the test itself. A
  // missing time drops the whole <...> part. Benchmark text keeps its leading padding even in the
  // log.
  const Case cases[] = {
      {test, testrun::model::Passed{}, std::nullopt, "ok a\n"},
      {test, testrun::model::Passed{}, milliseconds(4), "ok a <0.004s>\n"},
      {test, testrun::model::Failed{}, std::nullopt, "failed a\n"},
      {test, testrun::model::FailedWithMessage{"boom"}, milliseconds(12), "failed: boom a <0.012s>\n"},
      {test, testrun::model::Ignored{}, std::nullopt, "ignored a\n"},
      {with_message, testrun::model::Ignored{}, std::nullopt, "ignored: slow a\n"},
      {test, testrun::model::Measured{summary}, std::nullopt, "          0.50 ns/iter (+/- 0.00) a\n"},
      {test, testrun::model::TimedOut{}, seconds(2), "failed (time limit exceeded) a <2.000s>\n"},
  };
  // A fresh record per row keeps a time or verdict from leaking into the next one.
  for (const auto& c : cases) {
    testrun::model::CompletedTest completed;
    completed.test = c.test;
    completed.verdict = c.verdict;
    completed.exec_time = c.time;
    EXPECT_EQ(run_log_line(completed), c.expected);
  }
  // The second argument becomes the first word of the line, so the caller chooses the kind.
  EXPECT_EQ(listing_log_line(test, "test"), "test a\n");
  EXPECT_EQ(listing_log_line(test, "benchmark"), "benchmark a\n");
}

}  // namespace
}  // namespace testrun::reports
