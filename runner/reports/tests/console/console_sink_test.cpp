// The console sinks against a recording terminal: exact texts, colour switches, flushing,
// and I/O errors that stop an operation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support/recording_terminal.hpp"
#include "testrun/reports/internal/pretty_sink.hpp"
#include "testrun/reports/internal/terse_sink.hpp"
#include "testrun/reports/sink_factory.hpp"

namespace testrun::reports {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test_support::Recording;
using test_support::recording_terminal;

// Lets one test body run against both sinks, which share most of their header, summary and listing
// texts.
enum class Kind { Pretty, Terse };

// The sink writes into the recording given by the caller, so the tests inspect that and not the
// sink. Without options the output is uncoloured and single-threaded.
std::unique_ptr<ReportSink> make_sink(Kind kind, Recording& recording, ConsoleOptions options = {}) {
  if (kind == Kind::Pretty) return std::make_unique<PrettySink>(recording_terminal(recording), options);
  return std::make_unique<TerseSink>(recording_terminal(recording), options);
}

// The category matters in the time-limit tests: integration tests have limits of their own, so
// cases that need others set the category again.
testrun::model::TestCase named(std::string name) {
  testrun::model::TestCase test;
  test.name = std::move(name);
  test.category = testrun::model::TestCategory::Integration;
  return test;
}

// Fills only exec_time, the one time the console sinks print. Without a time argument the result
// counts as unmeasured and gets no suffix.
testrun::model::CompletedTest completed(testrun::model::TestCase test, testrun::model::TestVerdict verdict,
                                        std::optional<testrun::model::Duration> time = std::nullopt,
                                        std::string output = {}) {
  testrun::model::CompletedTest c;
  c.test = std::move(test);
  c.verdict = std::move(verdict);
  c.exec_time = time;
  c.captured_output = std::move(output);
  return c;
}

// Only the median is set, so the deviation prints as 0.00. HALF_NS is the exact text for this
// summary, including the padding in front of the number.
testrun::model::BenchSummary half_nanosecond() {
  testrun::model::BenchSummary summary;
  summary.median = 0.5;
  return summary;
}

// Switches on colour and leaves all other options at their defaults, so a difference from an
// uncoloured run comes from colour alone.
ConsoleOptions coloured() {
  ConsoleOptions options;
  options.use_colour = true;
  return options;
}

const std::string HALF_NS = "          0.50 ns/iter (+/- 0.00)";

// The singular is used for exactly one test, so zero takes the plural. The largest 64-bit seed
// checks that it is printed in full and unsigned.
TEST(ConsoleSinks, RunHeader) {
  struct Case {
    std::uint64_t count;
    std::optional<std::uint64_t> seed;
    std::string expected;
  };
  const Case cases[] = {
      {1, std::nullopt, "\nrunning 1 test\n"},
      {0, std::nullopt, "\nrunning 0 tests\n"},
      {5, std::nullopt, "\nrunning 5 tests\n"},
      {3, 42, "\nrunning 3 tests (shuffle seed: 42)\n"},
      {1, 18446744073709551615ULL, "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"},
  };
  for (const Kind kind : {Kind::Pretty, Kind::Terse}) {
    for (const auto& c : cases) {
      Recording r;
      // Colour is on although no expected text has a colour mark, so this also shows that the
      // header stays plain.
      EXPECT_TRUE(make_sink(kind, r, coloured())->begin_run(c.count, c.seed).ok());
      EXPECT_EQ(r.marked, c.expected);
      // A header left in a buffer could appear after output of the tests themselves, so it has to
      // be flushed before the call returns.
      EXPECT_FALSE(r.unflushed);
    }
  }
}

// Covers which mode is named after the test and how the name is padded. Several cases set two
// modes at once to fix which of them wins.
TEST(PrettySink, NamePrefixWithModeAndFill) {
  testrun::model::TestCase plain = named("a");
  testrun::model::TestCase should_panic = named("a");
  should_panic.panic_expectation = testrun::model::MustPanic{};
  testrun::model::TestCase ignored_should_panic = should_panic;
  // Ignoring the test drops the "should panic" note, so this case expects the same prefix as the
  // plain one.
  ignored_should_panic.ignore = true;
  testrun::model::TestCase panic_with = named("a");
  panic_with.panic_expectation = testrun::model::MustPanicWith{"x"};
  // Both modes are set and "should panic" is expected, so the panic expectation takes precedence
  // over compile_fail.
  panic_with.compile_fail = true;
  testrun::model::TestCase compile_fail = named("a");
  compile_fail.compile_fail = true;
  // Here compile_fail wins over no_run: the text is "compile fail" and not plain "compile".
  compile_fail.no_run = true;
  testrun::model::TestCase no_run = named("a");
  no_run.no_run = true;
  // With a width of 6 the two letters get four spaces, and the separator's own space makes five
  // before the dots.
  testrun::model::TestCase filled = named("ab");
  filled.name_fill = testrun::model::NameFill::Right;
  // One letter longer than the width: the name is neither cut nor padded.
  testrun::model::TestCase too_long = named("abcdefg");
  too_long.name_fill = testrun::model::NameFill::Right;

  struct Case {
    testrun::model::TestCase test;
    std::string expected;
  };
  const Case cases[] = {
      {plain, "test a ... "},
      {should_panic, "test a - should panic ... "},
      {ignored_should_panic, "test a ... "},
      {panic_with, "test a - should panic ... "},
      {compile_fail, "test a - compile fail ... "},
      {no_run, "test a - compile ... "},
      {filled, "test ab     ... "},
      {too_long, "test abcdefg ... "},
  };
  ConsoleOptions options = coloured();
  // The width is given to every case, yet "a" stays unpadded where name_fill is not Right.
  options.name_width = 6;
  for (const auto& c : cases) {
    Recording r;
    EXPECT_TRUE(make_sink(Kind::Pretty, r, options)->report_start(c.test).ok());
    EXPECT_EQ(r.marked, c.expected);
    EXPECT_FALSE(r.unflushed);
  }
}

// report_start is not called here, so the recording holds only what follows the name: the verdict
// and the line break.
TEST(PrettySink, ResultWordsAndColours) {
  testrun::model::TestCase with_message = named("a");
  with_message.ignore = true;
  with_message.ignore_message = "slow";
  // Both expectations come from the same result. They must differ in the colour marks alone, which
  // shows that the words do not depend on colour.
  struct Case {
    testrun::model::CompletedTest completed;
    std::string coloured;
    std::string plain;
  };
  const Case cases[] = {
      {completed(named("a"), testrun::model::Passed{}), "<green>ok<reset>\n", "ok\n"},
      {completed(named("a"), testrun::model::Failed{}), "<red>FAILED<reset>\n", "FAILED\n"},
      {completed(named("a"), testrun::model::FailedWithMessage{"m"}), "<red>FAILED<reset>\n", "FAILED\n"},
      {completed(named("a"), testrun::model::TimedOut{}), "<red>FAILED (time limit exceeded)<reset>\n",
       "FAILED (time limit exceeded)\n"},
      {completed(named("a"), testrun::model::Ignored{}), "<yellow>ignored<reset>\n", "ignored\n"},
      {completed(with_message, testrun::model::Ignored{}), "<yellow>ignored, slow<reset>\n", "ignored, slow\n"},
      {completed(named("a"), testrun::model::Measured{half_nanosecond()}), "<cyan>bench<reset>: " + HALF_NS + "\n",
       "bench: " + HALF_NS + "\n"},
  };
  for (const auto& c : cases) {
    Recording with_colour;
    // The empty tally is enough because the pretty sink does not read it when it reports a single
    // result.
    EXPECT_TRUE(make_sink(Kind::Pretty, with_colour, coloured())->report_result(c.completed, {}).ok());
    EXPECT_EQ(with_colour.marked, c.coloured);
    EXPECT_FALSE(with_colour.unflushed);

    Recording without_colour;
    EXPECT_TRUE(make_sink(Kind::Pretty, without_colour)->report_result(c.completed, {}).ok());
    EXPECT_EQ(without_colour.marked, c.plain);
  }
}

// The same calls are made in both modes, and only the moment at which the name appears differs.
TEST(PrettySink, SingleThreadedLineIsSplitAndParallelLineIsWhole) {
  Recording single;
  auto sink = make_sink(Kind::Pretty, single);
  EXPECT_TRUE(sink->report_start(named("a")).ok());
  // The name is already out while the test is still running, and the line is left open for the
  // verdict.
  EXPECT_EQ(single.text, "test a ... ");
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(single.text, "test a ... ok\n");

  ConsoleOptions options;
  options.multithreaded = true;
  Recording parallel;
  sink = make_sink(Kind::Pretty, parallel, options);
  EXPECT_TRUE(sink->report_start(named("a")).ok());
  EXPECT_TRUE(sink->report_start(named("b")).ok());
  // Two tests have started and nothing is written, since either one may finish first.
  EXPECT_EQ(parallel.text, "");
  // b finishes before a, so the lines come out in order of completion, each with its own name in
  // front.
  EXPECT_TRUE(sink->report_result(completed(named("b"), testrun::model::Failed{}), {}).ok());
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(parallel.text, "test b ... FAILED\ntest a ... ok\n");
}

// The colour depends on the test's category as well as on its time: 700 ms is yellow for an
// integration test and red for the unit test, whose limits are set lower below.
TEST(PrettySink, TimeSuffixColouredByThresholds) {
  testrun::model::TestCase unspecified = named("u");
  unspecified.category = testrun::model::TestCategory::Unspecified;
  testrun::model::TestCase unit = named("t");
  unit.category = testrun::model::TestCategory::Unit;
  struct Case {
    testrun::model::TestCase test;
    testrun::model::Duration time;
    std::string suffix;  // as recorded after the verdict word
  };
  const Case cases[] = {
      {named("a"), milliseconds(700), "<yellow> <0.700s><reset>"},
      {named("a"), milliseconds(500), "<yellow> <0.500s><reset>"},
      {named("a"), milliseconds(200), " <0.200s>"},
      {named("a"), seconds(1), "<red> <1.000s><reset>"},
      {unit, milliseconds(60), "<yellow> <0.060s><reset>"},
      {unit, milliseconds(700), "<red> <0.700s><reset>"},
      {unspecified, seconds(59), " <59.000s>"},
      {unspecified, seconds(61), "<yellow> <61.000s><reset>"},
      {unspecified, seconds(120), "<red> <120.000s><reset>"},
  };
  ConsoleOptions options = coloured();
  options.time_limits = testrun::model::TimeLimits{};
  // Replaces the limits for unit tests with a warning at 50 ms and a critical time of 100 ms. That
  // puts 60 ms in the yellow range; the other categories keep their defaults.
  options.time_limits->unit = {milliseconds(50), milliseconds(100)};
  // The values 500 ms, 1 s and 120 s for the other categories sit exactly on a limit, so they
  // check that reaching it is enough.
  for (const auto& c : cases) {
    Recording r;
    // The status converts to true when it holds an error, so EXPECT_FALSE here means that the
    // write succeeded.
    EXPECT_FALSE(
        make_sink(Kind::Pretty, r, options)->report_result(completed(c.test, testrun::model::Passed{}, c.time), {}));
    EXPECT_EQ(r.marked, "<green>ok<reset>" + c.suffix + "\n") << c.test.name << " " << c.time.count();
  }

  // Without colour the same text is plain.
  options.use_colour = false;
  Recording plain;
  EXPECT_FALSE(make_sink(Kind::Pretty, plain, options)
                   ->report_result(completed(named("a"), testrun::model::Passed{}, milliseconds(700)), {}));
  EXPECT_EQ(plain.marked, "ok <0.700s>\n");

  // No time settings, or no measured time: no suffix.
  Recording no_settings;
  // The time was measured but no limits are set; the next case has limits but no time. Either one
  // missing suppresses the suffix.
  EXPECT_FALSE(make_sink(Kind::Pretty, no_settings)
                   ->report_result(completed(named("a"), testrun::model::Passed{}, milliseconds(700)), {}));
  EXPECT_EQ(no_settings.marked, "ok\n");
  Recording no_time;
  EXPECT_FALSE(
      make_sink(Kind::Pretty, no_time, options)->report_result(completed(named("a"), testrun::model::Passed{}), {}));
  EXPECT_EQ(no_time.marked, "ok\n");

  // The terse format never writes times.
  Recording terse;
  // These options still carry time limits and the result has a time of 5 s, so the lone dot shows
  // that the terse sink uses neither.
  EXPECT_FALSE(make_sink(Kind::Terse, terse, options)
                   ->report_result(completed(named("a"), testrun::model::Passed{}, seconds(5)), {}));
  EXPECT_EQ(terse.marked, ".");
}

// The warning can arrive in the middle of a line of dots. The test pins that it does not disturb
// the count of characters on that line.
TEST(ConsoleSinks, TimeoutWarningUsesUnfilledNameAndKeepsTerseColumn) {
  testrun::model::TestCase filled = named("ab");
  filled.name_fill = testrun::model::NameFill::Right;
  ConsoleOptions options;
  options.name_width = 10;
  options.multithreaded = true;
  for (const Kind kind : {Kind::Pretty, Kind::Terse}) {
    Recording r;
    // The name asks for padding and the width is 10, yet the expected text has "ab" followed by a
    // single space.
    EXPECT_TRUE(make_sink(kind, r, options)->report_timeout(filled).ok());
    EXPECT_EQ(r.marked, "test ab has been running for over 60 seconds\n");
    EXPECT_FALSE(r.unflushed);
  }

  Recording r;
  auto sink = make_sink(Kind::Terse, r, options);
  EXPECT_TRUE(sink->begin_run(100, std::nullopt).ok());
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_TRUE(sink->report_timeout(named("slow")).ok());
  // Two dots came before the warning, and 85 more make 87, where the progress text is due. Had the
  // warning reset the column, no progress text would follow here.
  for (int i = 0; i < 85; ++i)
    EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(r.text, "\nrunning 100 tests\n..test slow has been running for over 60 seconds\n" + std::string(85, '.') +
                        " 87/100\n");
}

// Progress comes after 87 characters. The 13 results left over from 100 fill no line and so get no
// progress text.
TEST(TerseSink, ProgressAfterEvery87Results) {
  Recording r;
  auto sink = make_sink(Kind::Terse, r);
  EXPECT_TRUE(sink->begin_run(100, std::nullopt).ok());
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(r.text, "\nrunning 100 tests\n" + std::string(87, '.') + " 87/100\n" + std::string(13, '.'));

  Recording twice;
  sink = make_sink(Kind::Terse, twice);
  EXPECT_TRUE(sink->begin_run(200, std::nullopt).ok());
  // 174 is twice 87, so the second progress text depends on the column being reset after the
  // first. Counting on without a reset would delay it to result 175, since 175 % 88 == 87.
  for (int i = 0; i < 174; ++i)
    EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Ignored{}), {}).ok());
  EXPECT_EQ(twice.text,
            "\nrunning 200 tests\n" + std::string(87, 'i') + " 87/200\n" + std::string(87, 'i') + " 174/200\n");
}

// A failure is named at once, on a line of its own, whether or not a line of dots is open.
TEST(TerseSink, FailuresStandOnTheirOwnLine) {
  Recording first;
  auto sink = make_sink(Kind::Terse, first, coloured());
  EXPECT_TRUE(sink->begin_run(5, std::nullopt).ok());
  // The first result is a failure. The column is still zero, so no progress text comes before the
  // name.
  EXPECT_TRUE(sink->report_result(completed(named("bad"), testrun::model::Failed{}), {}).ok());
  EXPECT_EQ(first.marked, "\nrunning 5 tests\nbad --- <red>FAILED<reset>\n");

  // Three dots are closed by the progress text; the failure counts as a result, and the
  // next line starts a fresh column.
  Recording r;
  sink = make_sink(Kind::Terse, r);
  EXPECT_TRUE(sink->begin_run(200, std::nullopt).ok());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  // The open line is closed with 3/200 before x is written. y follows with the column at zero and
  // needs no progress text.
  EXPECT_TRUE(sink->report_result(completed(named("x"), testrun::model::TimedOut{}), {}).ok());
  EXPECT_TRUE(sink->report_result(completed(named("y"), testrun::model::FailedWithMessage{"m"}), {}).ok());
  // Three dots, two failures and these 87 dots add up to the 92 in the last progress text, which
  // shows that failures count as results but take no column.
  for (int i = 0; i < 87; ++i)
    EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(r.text,
            "\nrunning 200 tests\n... 3/200\nx --- FAILED\ny --- FAILED\n" + std::string(87, '.') + " 92/200\n");
}

// Each character has its own colour and reset. begin_run is not needed here because the total
// appears only in the progress text.
TEST(TerseSink, ShortResultColours) {
  Recording r;
  auto sink = make_sink(Kind::Terse, r, coloured());
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Ignored{}), {}).ok());
  EXPECT_EQ(r.marked, "<green>.<reset><yellow>i<reset>");
  // A line of dots may stay open for a long time, so each character has to be flushed to be seen
  // as it happens.
  EXPECT_FALSE(r.unflushed);
}

TEST(TerseSink, BenchmarksGetALineOfTheirOwn) {
  testrun::model::TestCase bench = named("b");
  bench.name_fill = testrun::model::NameFill::Right;
  ConsoleOptions options = coloured();
  // The name "b" is padded with two spaces to reach this width, and the separator adds its own.
  options.name_width = 3;

  Recording single;
  auto sink = make_sink(Kind::Terse, single, options);
  EXPECT_TRUE(sink->report_start(named("plain")).ok());  // nothing for a plain test
  EXPECT_TRUE(sink->report_start(bench).ok());
  // The result completes the line opened by report_start and ends it, so the dot of the next test
  // starts a new one.
  EXPECT_TRUE(sink->report_result(completed(bench, testrun::model::Measured{half_nanosecond()}), {}).ok());
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(single.marked, "test b   ... <cyan>bench<reset>: " + HALF_NS + "\n<green>.<reset>");

  options.multithreaded = true;
  Recording parallel;
  sink = make_sink(Kind::Terse, parallel, options);
  // Writes nothing in a parallel run. A prefix written both here and with the result would appear
  // twice in the text compared below.
  EXPECT_TRUE(sink->report_start(bench).ok());
  EXPECT_TRUE(sink->report_result(completed(bench, testrun::model::Measured{half_nanosecond()}), {}).ok());
  EXPECT_EQ(parallel.marked, "test b   ... <cyan>bench<reset>: " + HALF_NS + "\n");
}

// A tally whose counts agree with its lists.
testrun::model::RunTally tally_of(std::vector<testrun::model::TestOutput> successes,
                                  std::vector<testrun::model::TestOutput> failures,
                                  std::vector<testrun::model::TestOutput> time_failures = {},
                                  std::vector<testrun::model::TestOutput> ignores = {}) {
  // Counts and lists are separate fields that the sinks read separately: the counts decide the
  // summary and the outcome, the lists fill the sections.
  testrun::model::RunTally tally;
  tally.passed = successes.size();
  // Tests that timed out are failures too. Without them a run with only time-outs would be
  // reported as passed.
  tally.failed = failures.size() + time_failures.size();
  tally.ignored = ignores.size();
  tally.successes = std::move(successes);
  tally.failures = std::move(failures);
  tally.time_failures = std::move(time_failures);
  tally.ignores = std::move(ignores);
  tally.total = tally.passed + tally.failed + tally.ignored;
  // Printed with two decimals, so the expected summaries say 0.31s.
  tally.elapsed = milliseconds(314);
  return tally;
}

// Fits an uncoloured run of two passed tests whose tally was made by tally_of; the elapsed time
// fixed there is part of the text.
const std::string OK_SUMMARY =
    "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in 0.31s\n\n";

TEST(ConsoleSinks, SummaryLine) {
  // b has captured output, but show_output is not set, so the summary is expected to stand alone.
  testrun::model::RunTally tally = tally_of({{named("a"), ""}, {named("b"), "out"}}, {});
  for (const Kind kind : {Kind::Pretty, Kind::Terse}) {
    Recording r;
    const auto ok = make_sink(kind, r, coloured())->end_run(tally);
    // Two separate checks: has_value says that the text was written, and the value itself says
    // that no test failed.
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(*ok);
    EXPECT_EQ(r.marked,
              "\ntest result: <green>ok<reset>. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
              "out; finished in 0.31s\n\n");
    EXPECT_FALSE(r.unflushed);
  }

  // Filled by hand with a different number in each count, so that two swapped counts would show up
  // in the text.
  testrun::model::RunTally counted;
  counted.passed = 4;
  counted.failed = 1;
  counted.ignored = 2;
  counted.measured = 3;
  counted.filtered_out = 7;
  counted.failures = {{named("f"), ""}};
  Recording r;  // without an elapsed time there is no "finished in"
  const auto ok = make_sink(Kind::Pretty, r)->end_run(counted);
  ASSERT_TRUE(ok.has_value());
  // A failed run is still a successful report: the value is there and it is false.
  EXPECT_FALSE(*ok);
  EXPECT_EQ(r.text,
            "\nfailures:\n\nfailures:\n    f\n"
            "\ntest result: FAILED. 4 passed; 1 failed; 2 ignored; 3 measured; 7 filtered out\n\n");
}

TEST(ConsoleSinks, FailureSectionWithOutputBlocksAndSortedNames) {
  // Completion order b, a, Z; only entries with output get a block; output is decoded
  // lossily and always followed by a line break; names are sorted byte-wise.
  testrun::model::RunTally tally =
      tally_of({}, {{named("b_test"), "hello\n"}, {named("a_test"), ""}, {named("Z_test"), "bad \xFF\nnote: boom"}});
  // The closing line break is added even to "hello", which has one already, so a blank line
  // follows its block. The invalid byte appears as the replacement character, and "Z" sorts before
  // "a" because its byte value is lower.
  const std::string expected =
      "\nfailures:\n"
      "\n---- b_test stdout ----\nhello\n\n"
      "---- Z_test stdout ----\nbad \xEF\xBF\xBD\nnote: boom\n"
      "\nfailures:\n    Z_test\n    a_test\n    b_test\n"
      "\ntest result: FAILED. 0 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.31s\n\n";
  for (const Kind kind : {Kind::Pretty, Kind::Terse}) {
    Recording r;
    const auto ok = make_sink(kind, r)->end_run(tally);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
    EXPECT_EQ(r.text, expected);
  }

  // No entry has output: just the two titles and the names.
  testrun::model::RunTally quiet = tally_of({}, {{named("q"), ""}});
  Recording r;
  EXPECT_TRUE(make_sink(Kind::Pretty, r)->end_run(quiet).has_value());
  // The first 28 characters are both titles and the line with the name; the summary after them is
  // covered elsewhere.
  EXPECT_EQ(r.text.substr(0, 28), "\nfailures:\n\nfailures:\n    q\n");
}

// Asking for output is enough to get the section. With no passed tests it consists of its two
// titles.
TEST(ConsoleSinks, SuccessesSectionWithShowOutput) {
  testrun::model::RunTally none = tally_of({}, {});
  none.show_output = true;
  Recording empty;
  EXPECT_TRUE(make_sink(Kind::Terse, empty)->end_run(none).has_value());
  EXPECT_EQ(empty.text,
            "\nsuccesses:\n\nsuccesses:\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 0 "
            "filtered out; finished in 0.31s\n\n");

  // b comes first in the tally and is the only one with output, so it alone gets a block, while
  // the list of names below is sorted.
  testrun::model::RunTally two = tally_of({{named("b"), "x"}, {named("a"), ""}}, {});
  two.show_output = true;
  Recording r;
  EXPECT_TRUE(make_sink(Kind::Pretty, r)->end_run(two).has_value());
  EXPECT_EQ(r.text, "\nsuccesses:\n\n---- b stdout ----\nx\n\nsuccesses:\n    a\n    b\n" + OK_SUMMARY);

  // The same tally with the option off: the section disappears together with its names, not just
  // the output blocks.
  two.show_output = false;
  Recording hidden;
  EXPECT_TRUE(make_sink(Kind::Pretty, hidden)->end_run(two).has_value());
  EXPECT_EQ(hidden.text, OK_SUMMARY);
}

// The two sinks differ on purpose in their sections, while the summary is the same and counts the
// time-out as a failure.
TEST(ConsoleSinks, TimedOutTestsGetTheirOwnPrettySectionAndNoTerseOne) {
  testrun::model::RunTally tally = tally_of({}, {}, {{named("slow"), "out"}});
  const std::string summary =
      "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.31s\n\n";

  Recording pretty;
  EXPECT_TRUE(make_sink(Kind::Pretty, pretty)->end_run(tally).has_value());
  EXPECT_EQ(pretty.text,
            "\nfailures (time limit exceeded):\n\n---- slow stdout ----\nout\n"
            "\nfailures (time limit exceeded):\n    slow\n" +
                summary);

  Recording terse;
  EXPECT_TRUE(make_sink(Kind::Terse, terse)->end_run(tally).has_value());
  // The titles appear without a name: the terse sink writes the section because a test failed, but
  // the list of ordinary failures is empty.
  EXPECT_EQ(terse.text, "\nfailures:\n\nfailures:\n" + summary);

  // Both lists: failures first.
  testrun::model::RunTally both = tally_of({}, {{named("f"), ""}}, {{named("t"), ""}});
  Recording r;
  EXPECT_TRUE(make_sink(Kind::Pretty, r)->end_run(both).has_value());
  const std::string sections =
      "\nfailures:\n\nfailures:\n    f\n\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    t\n";
  // Compares only as much text as the two sections take, which fixes their order and leaves the
  // summary out.
  EXPECT_EQ(r.text.substr(0, sections.size()), sections);
}

// Terse output shows an ignored test as a lone "i", so the reason is added after the summary when
// that test was the whole run.
TEST(TerseSink, IgnoreMessageLineForASingleIgnoredTest) {
  testrun::model::TestCase slow = named("lonely");
  slow.ignore = true;
  slow.ignore_message = "slow";
  testrun::model::RunTally tally = tally_of({}, {}, {}, {{slow, ""}});
  const std::string summary =
      "\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in 0.31s\n\n";

  Recording terse;
  auto sink = make_sink(Kind::Terse, terse);
  // The sink takes the size of the run from this call and not from the tally, so leaving it out
  // would suppress the extra line.
  EXPECT_TRUE(sink->begin_run(1, std::nullopt).ok());
  EXPECT_TRUE(sink->end_run(tally).has_value());
  EXPECT_EQ(terse.text, "\nrunning 1 test\n" + summary + "test: lonely, ignore_message: slow\n\n");

  Recording pretty;
  sink = make_sink(Kind::Pretty, pretty);
  // The pretty sink gets the same tally and prints no extra line; it names the reason next to the
  // test's own result.
  EXPECT_TRUE(sink->begin_run(1, std::nullopt).ok());
  EXPECT_TRUE(sink->end_run(tally).has_value());
  EXPECT_EQ(pretty.text, "\nrunning 1 test\n" + summary);

  // Only when the run had exactly one test and it carries a message.
  Recording two;
  sink = make_sink(Kind::Terse, two);
  // The tally still has one ignored test with a message; announcing two tests is what removes the
  // line.
  EXPECT_TRUE(sink->begin_run(2, std::nullopt).ok());
  EXPECT_TRUE(sink->end_run(tally).has_value());
  EXPECT_EQ(two.text, "\nrunning 2 tests\n" + summary);

  // One test and one ignored entry, but without a message there is nothing to show.
  testrun::model::RunTally no_message = tally_of({}, {}, {}, {{named("lonely"), ""}});
  Recording plain;
  sink = make_sink(Kind::Terse, plain);
  EXPECT_TRUE(sink->begin_run(1, std::nullopt).ok());
  EXPECT_TRUE(sink->end_run(no_message).has_value());
  EXPECT_EQ(plain.text, "\nrunning 1 test\n" + summary);
}

// Names are listed alike by both sinks; only the pretty one adds a line of totals at the end.
TEST(ConsoleSinks, Listing) {
  testrun::model::TestCase filled = named("b");
  filled.name_fill = testrun::model::NameFill::Right;
  struct Case {
    DiscoveryCounts counts;
    std::string pretty_end;
  };
  // The third count is not printed. With no tests and no benchmarks the blank line in front of the
  // totals is missing as well.
  const Case cases[] = {
      {{0, 0, 0}, "0 tests, 0 benchmarks\n"},
      {{5, 0, 0}, "\n5 tests, 0 benchmarks\n"},
      {{1, 1, 1}, "\n1 test, 1 benchmark\n"},
      {{0, 2, 0}, "\n0 tests, 2 benchmarks\n"},
  };
  for (const auto& c : cases) {
    // The same two names are listed in each case, whatever the counts say: the totals come from
    // the argument and are not counted by the sink.
    for (const Kind kind : {Kind::Pretty, Kind::Terse}) {
      Recording r;
      ConsoleOptions options = coloured();
      options.name_width = 20;  // listing lines are never filled
      auto sink = make_sink(kind, r, options);
      EXPECT_TRUE(sink->begin_discovery().ok());
      // Starting a listing must not touch the terminal at all, not even with an empty write.
      EXPECT_EQ(r.calls, 0U);
      EXPECT_TRUE(sink->report_discovered(named("a"), "test").ok());
      EXPECT_TRUE(sink->report_discovered(filled, "benchmark").ok());
      EXPECT_TRUE(sink->end_discovery(c.counts).ok());
      // The terse listing ends right after the names, which is why nothing is added to the
      // expected text for it.
      EXPECT_EQ(r.marked, "a: test\nb: benchmark\n" + (kind == Kind::Pretty ? c.pretty_end : std::string()));
      EXPECT_FALSE(r.unflushed);
    }
  }
}

// Both times are cut to two decimals: 1.234 prints as 1.23 and 0.5 as 0.50.
TEST(ConsoleSinks, MergedTimesLine) {
  for (const Kind kind : {Kind::Pretty, Kind::Terse}) {
    Recording r;
    EXPECT_TRUE(make_sink(kind, r)->report_merged_times(1.234, 0.5).ok());
    EXPECT_EQ(r.text, "all doctests ran in 1.23s; merged doctests compilation took 0.50s\n");
    EXPECT_FALSE(r.unflushed);
  }
}

// Runs one operation with every possible failing call: the error must come back, and the
// operation must stop at the call that failed.
void expect_stops_at_each_failure(Kind kind, const ConsoleOptions& options,
                                  const std::function<bool(ReportSink&)>& operation, const std::string& what) {
  // A first run without failures counts the terminal calls the operation makes. That number
  // decides how many failing runs follow.
  Recording probe;
  {
    auto sink = make_sink(kind, probe, options);
    // The operation returns true for an error, so the probe must return false.
    ASSERT_FALSE(operation(*sink)) << what << ": fails without a failing terminal";
  }
  // An operation that makes no call would skip the loop below and pass without checking anything.
  ASSERT_GT(probe.calls, 0U) << what;
  for (std::size_t k = 0; k < probe.calls; ++k) {
    Recording r;
    // Calls are numbered from zero and fail from this one on, so the first k calls still succeed.
    r.fail_from = k;
    auto sink = make_sink(kind, r, options);
    EXPECT_TRUE(operation(*sink)) << what << ": error not returned for call " << k;
    // k successful calls and the failing one make k + 1. A higher number means that the sink
    // ignored the error and kept writing.
    EXPECT_EQ(r.calls, k + 1) << what << ": went on after failing call " << k;
  }
}

TEST(ConsoleSinks, WriteErrorsStopTheOperationAndAreReturned) {
  ConsoleOptions options = coloured();
  // With limits set, the passing result of 700 ms also writes a time suffix, which adds a piece
  // that can fail.
  options.time_limits = testrun::model::TimeLimits{};
  testrun::model::RunTally tally = tally_of({{named("s"), "x"}}, {{named("f"), "y"}}, {{named("t"), "z"}});
  // Together with the three filled lists this takes the pretty end_run through all of its
  // sections, so each of them is tried with a failing call.
  tally.show_output = true;
  testrun::model::TestCase bench = named("b");
  // The terse sink writes a start line only for a right-filled name. With a plain one report_start
  // would make no call and the helper would reject it.
  bench.name_fill = testrun::model::NameFill::Right;

  const std::vector<std::pair<std::string, std::function<bool(ReportSink&)>>> operations = {
      {"begin_run", [](ReportSink& s) { return s.begin_run(3, 4).has_value(); }},
      {"report_start", [&](ReportSink& s) { return s.report_start(bench).has_value(); }},
      {"pass",
       [](ReportSink& s) {
         return s.report_result(completed(named("a"), testrun::model::Passed{}, milliseconds(700)), {}).has_value();
       }},
      {"fail",
       [](ReportSink& s) { return s.report_result(completed(named("a"), testrun::model::Failed{}), {}).has_value(); }},
      {"bench",
       [&](ReportSink& s) {
         return s.report_result(completed(bench, testrun::model::Measured{half_nanosecond()}), {}).has_value();
       }},
      {"timeout", [](ReportSink& s) { return s.report_timeout(named("a")).has_value(); }},
      {"end_run", [&](ReportSink& s) { return !s.end_run(tally).has_value(); }},
      {"discovered", [](ReportSink& s) { return s.report_discovered(named("a"), "test").has_value(); }},
      {"merged", [](ReportSink& s) { return s.report_merged_times(1, 2).has_value(); }},
  };
  for (const auto& [what, operation] : operations) {
    expect_stops_at_each_failure(Kind::Pretty, options, operation, "pretty " + what);
    expect_stops_at_each_failure(Kind::Terse, options, operation, "terse " + what);
  }
  // Run for the pretty sink alone: the terse one writes nothing at the end of a listing, so it has
  // no call to fail. The single test also brings in the blank line before the totals.
  expect_stops_at_each_failure(
      Kind::Pretty, options,
      [](ReportSink& s) {
        return s.end_discovery({1, 0, 0}).has_value();
      },
      "end_discovery");

  // A terse failure after dots: the progress text fails first, and nothing else follows.
  Recording r;
  auto sink = make_sink(Kind::Terse, r);
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  // Set after the dot was written, so that the very next call fails. That call belongs to the
  // progress text which closes the line before a failure.
  r.fail_from = r.calls;
  const auto error = sink->report_result(completed(named("f"), testrun::model::Failed{}), {});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code.value(), EPIPE);
  // Neither the progress text nor the name of the failed test got through, so the operation ended
  // at its first error.
  EXPECT_EQ(r.text, ".");
}

// The type is checked with dynamic_cast, and the text written shows that the options reached the
// sink.
TEST(SinkFactory, ChoosesConsoleSinksByFormat) {
  testrun::model::RunSettings settings;
  testrun::model::RunDerived derived;
  derived.color = true;
  Recording r;
  // The settings are untouched, so this also fixes pretty as the default format.
  auto sink = make_run_sink(settings, derived, 4, recording_terminal(r));
  EXPECT_NE(dynamic_cast<PrettySink*>(sink.get()), nullptr);
  testrun::model::TestCase bench = named("b");
  bench.name_fill = testrun::model::NameFill::Right;
  EXPECT_TRUE(sink->report_start(bench).ok());
  EXPECT_TRUE(sink->report_result(completed(bench, testrun::model::Passed{}), {}).ok());
  // The width of 4 given to the factory pads "b" with three spaces, and the colour comes from the
  // derived values.
  EXPECT_EQ(r.marked, "test b    ... <green>ok<reset>\n");

  settings.format = testrun::model::ReportFormat::Terse;
  sink = make_run_sink(settings, derived, 4, recording_terminal(r));
  EXPECT_NE(dynamic_cast<TerseSink*>(sink.get()), nullptr);

  // Listing: never coloured; junit lists like pretty.
  settings.format = testrun::model::ReportFormat::Junit;
  // The same recording is reused, since from here on only the type of the sink is looked at.
  sink = make_listing_sink(settings, recording_terminal(r));
  EXPECT_NE(dynamic_cast<PrettySink*>(sink.get()), nullptr);
  settings.format = testrun::model::ReportFormat::Terse;
  sink = make_listing_sink(settings, recording_terminal(r));
  EXPECT_NE(dynamic_cast<TerseSink*>(sink.get()), nullptr);

  // No terminal object: the sink still exists (it writes plain to standard output).
  EXPECT_NE(make_listing_sink(settings, nullptr), nullptr);
}

// Colour and thread count are read from the derived values, not from the settings, which stay at
// their defaults in both halves of the test.
TEST(SinkFactory, RunSinkTakesColourAndThreadsFromWhatTheRunDerived) {
  testrun::model::RunSettings settings;
  Recording r;
  // Two threads and colour on. The name can then only come from report_result, where it precedes
  // the coloured verdict.
  auto sink = make_run_sink(settings, testrun::model::RunDerived{2, true, false}, 0, recording_terminal(r));
  EXPECT_TRUE(sink->report_start(named("a")).ok());  // multithreaded: nothing at start
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(r.marked, "test a ... <green>ok<reset>\n");

  Recording plain;
  // One thread and no colour: the name is written at the start, and the verdict later completes
  // the same line.
  sink = make_run_sink(settings, testrun::model::RunDerived{1, false, false}, 0, recording_terminal(plain));
  EXPECT_TRUE(sink->report_start(named("a")).ok());
  EXPECT_EQ(plain.marked, "test a ... ");
  EXPECT_TRUE(sink->report_result(completed(named("a"), testrun::model::Passed{}), {}).ok());
  EXPECT_EQ(plain.marked, "test a ... ok\n");
}

}  // namespace
}  // namespace testrun::reports
