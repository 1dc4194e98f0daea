/*
 * Pins down the text that JsonSink writes: one JSON object per line, with fixed key order and
 * spacing. Tests build records with the fixture helpers, call the sink, and compare what its
 * terminal stored in a Recording with a literal line. The sink keeps no counts of its own; totals,
 * elapsed time and the show-output switch reach it through the RunTally passed in. A last test
 * feeds the lines to jq, to show that a real parser accepts them and gets the original texts back.
 */
#include "testrun/reports/internal/json_sink.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "test_support/consumer.hpp"
#include "test_support/recording_terminal.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/text/utf8.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::Recording;
using test_support::recording_terminal;
using testrun::reports::JsonSink;
using testrun::reports::testing::bench;
using testrun::reports::testing::completed;
using testrun::reports::testing::make_test;

constexpr const char* LONG_NAME = "project_snapshot_returns_none_urls_when_ids_absent";

// One row of the event table: call triggers a single sink operation, line is the expected text
// without its final line feed, and what names the row in a failure message.
struct EventCase {
  const char* what;
  std::function<testrun::platform::IoStatus(JsonSink&)> call;
  std::string line;
};

testrun::model::RunTally tally_with(bool show_output) {
  testrun::model::RunTally tally;
  tally.show_output = show_output;
  return tally;
}

// Whether a passing test's output is shown is decided per call through the tally, not when the
// sink is built.
testrun::platform::IoStatus result(JsonSink& sink, const testrun::model::CompletedTest& done,
                                   bool show_output = false) {
  return sink.report_result(done, tally_with(show_output));
}

// The quotes in the name and the backslashes in the path force escaping in both fields.
testrun::model::TestCase listed_test() {
  testrun::model::TestCase test = make_test("cards::\"quoted\"");
  test.source_path = "crates\\app\\tests\\dashboard_projection_tests";
  test.start_line = 12;
  test.start_col = 4;
  test.end_line = 12;
  test.end_col = 45;
  return test;
}

// Leaves path and position unset, so the discovery line must still carry them, as an empty string
// and zeros.
testrun::model::TestCase ignored_bench() {
  testrun::model::TestCase test = make_test("bench_slow");
  test.ignore = true;
  test.ignore_message = "slow";
  return test;
}

// The Ignored verdict holds no text; the sink takes the message from the test record.
testrun::model::TestCase ignored_with_message() {
  testrun::model::TestCase test = make_test("t");
  test.ignore = true;
  test.ignore_message = "slow";
  return test;
}

TEST(JsonSink, EveryEventHasItsExactLine) {
  const testrun::model::TestCase t = make_test("t");
  // Raw strings hold the exact output, so a backslash seen here is a backslash in the JSON, and
  // neighbouring pieces join into one line. The rows fix these rules: exec_time comes before
  // stdout, and message or reason comes last. Empty output gives no stdout key. Failed and
  // timed-out tests show their output even with show-output off, and a timeout is reported as
  // failed with a reason. The lambdas that capture t by reference are fine because they run before
  // this function returns.
  const std::vector<EventCase> cases = {
      {"discovery start", [](JsonSink& s) { return s.begin_discovery(); },
       R"({ "type": "suite", "event": "discovery" })"},
      {"discovered test, no ignore message", [](JsonSink& s) { return s.report_discovered(listed_test(), "test"); },
       R"({ "type": "test", "event": "discovered", "name": "cards::\"quoted\"", "ignore": false, )"
       R"("ignore_message": "", "source_path": "crates\\app\\tests\\dashboard_projection_tests", )"
       R"("start_line": 12, "start_col": 4, "end_line": 12, "end_col": 45 })"},
      {"discovered ignored benchmark", [](JsonSink& s) { return s.report_discovered(ignored_bench(), "benchmark"); },
       R"({ "type": "benchmark", "event": "discovered", "name": "bench_slow", "ignore": true, )"
       R"("ignore_message": "slow", "source_path": "", "start_line": 0, "start_col": 0, "end_line": 0, "end_col": 0 })"},
      {"discovery end",
       [](JsonSink& s) {
         // The values are tests, benchmarks and ignored. The total is 5 + 1 = 6; the ignored count
         // is not added, since it overlaps the other two.
         return s.end_discovery({5, 1, 2});
       },
       R"({ "type": "suite", "event": "completed", "tests": 5, "benchmarks": 1, "total": 6, "ignored": 2 })"},
      {"run start without seed", [](JsonSink& s) { return s.begin_run(1, std::nullopt); },
       R"({ "type": "suite", "event": "started", "test_count": 1 })"},
      {"run start with seed", [](JsonSink& s) { return s.begin_run(5, 7); },
       R"({ "type": "suite", "event": "started", "test_count": 5, "shuffle_seed": 7 })"},
      {"test start: event before name", [&](JsonSink& s) { return s.report_start(t); },
       R"({ "type": "test", "event": "started", "name": "t" })"},
      {"timeout warning: event before name", [&](JsonSink& s) { return s.report_timeout(t); },
       R"({ "type": "test", "event": "timeout", "name": "t" })"},
      {"passed: name before event", [&](JsonSink& s) { return result(s, completed(t, testrun::model::Passed{})); },
       R"({ "type": "test", "name": "t", "event": "ok" })"},
      {"passed with output, show-output off: no stdout",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::Passed{}, "hi\n", 2s)); },
       R"({ "type": "test", "name": "t", "event": "ok", "exec_time": 2 })"},
      {"passed with output, show-output on",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::Passed{}, "hi\n"), true); },
       R"({ "type": "test", "name": "t", "event": "ok", "stdout": "hi\n" })"},
      {"passed with empty output, show-output on",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::Passed{}), true); },
       R"({ "type": "test", "name": "t", "event": "ok" })"},
      {"failed with empty output: no stdout",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::Failed{})); },
       R"({ "type": "test", "name": "t", "event": "failed" })"},
      {"failed with tab, x, line feed",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::Failed{}, "\tx\n", 100ms)); },
       R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 0.1, "stdout": "\tx\n" })"},
      {"failed with message",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::FailedWithMessage{"boom \"x\""}, "out")); },
       R"({ "type": "test", "name": "t", "event": "failed", "stdout": "out", "message": "boom \"x\"" })"},
      {"timed out: reason after stdout",
       [&](JsonSink& s) { return result(s, completed(t, testrun::model::TimedOut{}, "late", 1500ms)); },
       R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 1.5, "stdout": "late", )"
       R"("reason": "time limit exceeded" })"},
      {"timed out without output", [&](JsonSink& s) { return result(s, completed(t, testrun::model::TimedOut{})); },
       R"({ "type": "test", "name": "t", "event": "failed", "reason": "time limit exceeded" })"},
      {"ignored without message", [&](JsonSink& s) { return result(s, completed(t, testrun::model::Ignored{})); },
       R"({ "type": "test", "name": "t", "event": "ignored" })"},
      {"ignored with message: message last",
       [](JsonSink& s) { return result(s, completed(ignored_with_message(), testrun::model::Ignored{})); },
       R"({ "type": "test", "name": "t", "event": "ignored", "message": "slow" })"},
      {"benchmark without throughput",
       [](JsonSink& s) {
         // Deviation is max - min: 1250.25 - 1000 = 250.25. The sum is not printed, and a
         // throughput of 0 drops mib_per_second. The Measured verdict alone makes the type
         // "bench", as the record is built like any other test.
         return result(s, completed(make_test("b"), testrun::model::Measured{bench(1234.5, 1000, 1250.25, 9e6, 0)}));
       },
       R"({ "type": "bench", "name": "b", "median": 1234.5, "deviation": 250.25 })"},
      {"benchmark with throughput",
       [](JsonSink& s) {
         // Here 1 - 0.25 gives a deviation of 0.75, and the non-zero throughput adds the last key.
         return result(s, completed(make_test("b"), testrun::model::Measured{bench(0.5, 0.25, 1, 10, 42)}));
       },
       R"({ "type": "bench", "name": "b", "median": 0.5, "deviation": 0.75, "mib_per_second": 42 })"},
      {"merged times", [](JsonSink& s) { return s.report_merged_times(2.5, 0.0015); },
       R"({ "type": "report", "total_time": 2.5, "compilation_time": 0.0015 })"},
  };
  // A new Recording and sink per row make the text and the call count belong to that one event.
  // The Recording is declared first so that it outlives the sink writing into it.
  for (const auto& c : cases) {
    Recording rec;
    JsonSink sink(recording_terminal(rec));
    // An IoStatus holds a value when there is an error, so an empty one means success.
    EXPECT_FALSE(c.call(sink).has_value()) << c.what;
    EXPECT_EQ(rec.text, c.line + "\n") << c.what;
    // One write of the whole line, then one flush: lines never interleave or linger.
    EXPECT_EQ(rec.calls, 2u) << c.what;
    // A reader at the other end of a pipe should see the event at once, so nothing may be left
    // waiting after the call.
    EXPECT_FALSE(rec.unflushed) << c.what;
  }
}

TEST(JsonSink, RunEndCarriesCountersAndTellsWhetherNothingFailed) {
  struct EndCase {
    std::uint64_t failed;
    std::optional<testrun::model::Duration> elapsed;
    std::string line;
    bool ok;
  };
  // The first row uses a different number for each counter, so mixed-up fields would show. 1200 us
  // prints as 0.0012 s, and a missing elapsed time drops the exec_time key. No results are
  // reported beforehand, which shows that the counts come from the tally alone.
  const EndCase cases[] = {
      {0, 1200us,
       R"({ "type": "suite", "event": "ok", "passed": 3, "failed": 0, "ignored": 1, "measured": 2, )"
       R"("filtered_out": 4, "exec_time": 0.0012 })",
       true},
      {2, std::nullopt,
       R"({ "type": "suite", "event": "failed", "passed": 3, "failed": 2, "ignored": 1, "measured": 2, )"
       R"("filtered_out": 4 })",
       false},
  };
  for (const auto& c : cases) {
    testrun::model::RunTally tally;
    tally.passed = 3;
    tally.failed = c.failed;
    tally.ignored = 1;
    tally.measured = 2;
    tally.filtered_out = 4;
    tally.elapsed = c.elapsed;
    Recording rec;
    JsonSink sink(recording_terminal(rec));
    const auto ok = sink.end_run(tally);
    // Two answers are nested here: has_value() says the line was written, and the bool inside says
    // whether the failed count was zero. The assert must come first, because the value is read on
    // the next line.
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, c.ok);
    EXPECT_EQ(rec.text, c.line + "\n");
  }
}

TEST(JsonSink, OneFilteredPassingRunReadsExactlyAsFourLines) {
  Recording rec;
  JsonSink sink(recording_terminal(rec));
  const testrun::model::TestCase test = make_test(LONG_NAME);
  testrun::model::RunTally tally;
  tally.total = 1;
  tally.filtered_out = 4;
  ASSERT_TRUE(sink.begin_run(1, std::nullopt).ok());
  ASSERT_TRUE(sink.report_start(test).ok());
  // The tally still says zero passed at this point; the result line carries no counters, so that
  // makes no difference.
  ASSERT_TRUE(sink.report_result(completed(test, testrun::model::Passed{}), tally).ok());
  // The end line prints the tally as it stands, so the counters and elapsed time must be filled in
  // before end_run.
  tally.passed = 1;
  tally.elapsed = 1200us;
  ASSERT_TRUE(sink.end_run(tally).has_value());
  // The name is spelled out again in this text, so a change to LONG_NAME must be made here too.
  EXPECT_EQ(
      rec.text,
      "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
      "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"project_snapshot_returns_none_urls_when_ids_absent\" "
      "}\n"
      "{ \"type\": \"test\", \"name\": \"project_snapshot_returns_none_urls_when_ids_absent\", \"event\": \"ok\" }\n"
      "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, \"ignored\": 0, \"measured\": 0, "
      "\"filtered_out\": 4, \"exec_time\": 0.0012 }\n");
}

TEST(JsonSink, TimesAreTheShortestPlainDecimal) {
  struct TimeCase {
    testrun::model::Duration time;
    const char* text;
  };
  // Whole seconds have no decimal point, trailing zeros are dropped, and 1 ns is written out in
  // full instead of as 1e-09. A time of 0 still prints the key, unlike a missing time.
  const TimeCase cases[] = {
      {1s, "1"},         {250ms, "0.25"}, {1500us, "0.0015"},   {2s, "2"},
      {100ms, "0.1"},    {0ns, "0"},      {1ns, "0.000000001"}, {12345678901ns, "12.345678901"},
      {86400s, "86400"},
  };
  for (const auto& c : cases) {
    Recording rec;
    JsonSink sink(recording_terminal(rec));
    ASSERT_TRUE(sink.report_result(completed(make_test("t"), testrun::model::Passed{}, {}, c.time), {}).ok());
    EXPECT_EQ(rec.text, std::string(R"({ "type": "test", "name": "t", "event": "ok", "exec_time": )") + c.text + " }\n")
        << c.text;
  }
}

TEST(JsonSink, AWriteErrorIsReturnedFromTheOperation) {
  Recording rec;
  // Makes the terminal fail from its first call on, so no text is ever recorded.
  rec.fail_from = 0;
  JsonSink sink(recording_terminal(rec));
  const auto status = sink.report_start(make_test("t"));
  // The two checks look opposite but both expect an error: report_start returns a status that is
  // filled on failure, while end_run returns a result that has no value on failure. A failed write
  // must not come back as a plain false, which would read as a failed test run.
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code.value(), EPIPE);
  const auto end = sink.end_run({});
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error().code.value(), EPIPE);
  EXPECT_EQ(rec.text, "");
}

// Every byte value a test could print, plus invalid UTF-8 and quotes.
std::string nasty_output() {
  std::string bytes;
  // Covers the ASCII range, including NUL, the control characters, the quote and the backslash.
  // Adding single chars keeps the NUL, where a C string would end.
  for (int b = 0; b < 0x80; ++b) bytes += static_cast<char>(b);
  // The two bytes after "caf" are a valid é. FF and FE can never occur in UTF-8, and the final E2
  // 82 is a three-byte character cut short, so the repair is also tried at the very end of the
  // text.
  bytes += "\"quoted\" \\ caf\xC3\xA9 \xFF\xFE tail \xE2\x82";
  return bytes;
}

TEST(JsonSink, JqReadsEveryLineAndGetsTheCapturedOutputBack) {
  SKIP_ON_WINDOWS(test_support::needs_linux_program("jq", test_support::SAME_BYTES_AS_LINUX));
  // On a platform where the test runs, a missing jq fails it instead of skipping it, so the check
  // can't silently disappear.
  ASSERT_TRUE(test_support::program_path("jq")) << "jq is not installed (scripts/install-deps.sh installs it)";
  Recording rec;
  JsonSink sink(recording_terminal(rec));
  testrun::model::TestCase odd = listed_test();
  odd.name = "odd \"name\" \\ \x01 \x7f \xFF";
  // A line feed in the message must be escaped, or it would split the object over two lines and
  // upset the count below.
  odd.ignore_message = "why\nnot";
  testrun::model::RunTally tally;
  // Needed so that the passing result prints its output too.
  tally.show_output = true;
  ASSERT_TRUE(sink.begin_discovery().ok());
  ASSERT_TRUE(sink.report_discovered(odd, "test").ok());
  ASSERT_TRUE(sink.end_discovery({1, 0, 0}).ok());
  ASSERT_TRUE(sink.begin_run(6, 99).ok());
  ASSERT_TRUE(sink.report_start(odd).ok());
  ASSERT_TRUE(sink.report_timeout(odd).ok());
  ASSERT_TRUE(sink.report_result(completed(odd, testrun::model::Passed{}, nasty_output(), 1ns), tally).ok());
  ASSERT_TRUE(sink.report_result(completed(odd, testrun::model::Failed{}, nasty_output()), tally).ok());
  ASSERT_TRUE(sink.report_result(completed(odd, testrun::model::FailedWithMessage{nasty_output()}, "x"), tally).ok());
  ASSERT_TRUE(sink.report_result(completed(odd, testrun::model::TimedOut{}, nasty_output(), 5s), tally).ok());
  ASSERT_TRUE(sink.report_result(completed(odd, testrun::model::Ignored{}), tally).ok());
  ASSERT_TRUE(sink.report_result(completed(odd, testrun::model::Measured{bench(3, 1, 2, 3, 7)}), tally).ok());
  tally.failed = 3;
  tally.elapsed = 3s;
  ASSERT_TRUE(sink.end_run(tally).has_value());
  ASSERT_TRUE(sink.report_merged_times(1, 0.5).ok());

  // Each line on its own is one complete JSON object.
  std::istringstream lines(rec.text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // With -e, jq's exit status follows the last result, so 0 means the line parsed and was an
    // object. One run per line also catches an object that spreads over several lines.
    const auto run = test_support::run_consumer("jq", {"-e", "type == \"object\""}, line);
    EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
  }
  // Three discovery lines, the run start, a test start, a timeout warning, six results, the run
  // end and the merged times make 14.
  EXPECT_EQ(count, 14);

  // The decoded values are the texts we meant, repaired where they were not UTF-8.
  const std::string expected_output = testrun::text::lossy_utf8(nasty_output());
  // -j prints raw strings with nothing between them, so the filter adds its own end mark. select
  // drops objects without stdout, which leaves the passed, failed, failed-with-message and
  // timed-out results, in that order.
  const auto outputs =
      test_support::run_consumer("jq", {"-j", "select(.stdout) | .stdout + \"\\u0001END\\u0001\""}, rec.text);
  ASSERT_EQ(outputs.status, 0) << outputs.err;
  // The literal is split because a hex escape takes all the hex digits that follow: in one piece,
  // the E of END would be read as part of \x01.
  const std::string sep =
      "\x01"
      "END\x01";
  EXPECT_EQ(outputs.out, expected_output + sep + expected_output + sep + "x" + sep + expected_output + sep);
  const auto message = test_support::run_consumer("jq", {"-j", "select(.message) | .message"}, rec.text);
  EXPECT_EQ(message.out, expected_output + "why\nnot");  // the failure's message, then the ignore message
  const auto names = test_support::run_consumer("jq", {"-j", "select(.name) | .name + \"|\""}, rec.text);
  const std::string name = testrun::text::lossy_utf8(odd.name) + "|";
  // Nine lines carry a name: the discovered test, its start, its timeout warning and the six
  // results. The discovery, suite and report lines have none.
  EXPECT_EQ(names.out, name + name + name + name + name + name + name + name + name);
  const auto ignore_message =
      test_support::run_consumer("jq", {"-j", "select(.ignore_message) | .ignore_message"}, rec.text);
  // Only the discovery line uses the ignore_message key; the ignored result gives the same text as
  // message.
  EXPECT_EQ(ignore_message.out, "why\nnot");
}

}  // namespace
