/*
 * Plays test runs into a JunitSink over a recording terminal and compares the XML it writes with
 * the expected text, in the default form and in the Ci form. document() begins the run, reports
 * starts and results, keeps the tally and ends the run; element_of() cuts the test elements out of
 * that text so that case tables can check them alone. The later tests pipe whole documents to
 * xmllint, to read hostile text back through a real parser and to check both forms against a
 * schema. Each run has its own Recording, so tests share no state.
 */
#include "testrun/reports/internal/junit_sink.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "test_support/consumer.hpp"
#include "test_support/recording_terminal.hpp"
#include "test_support/windows_skip.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::Recording;
using test_support::recording_terminal;
using testrun::model::TestCategory;
using testrun::reports::JunitSink;
using testrun::reports::testing::bench;
using testrun::reports::testing::completed;
using testrun::reports::testing::make_test;

// No line feed follows the declaration: the suites start on the same line.
constexpr const char* DECLARATION = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Holds the only line feed of a document. element_of() finds the end of the test elements by this
// exact text, so both forms must end with it.
constexpr const char* TAIL = "<system-out/><system-err/></testsuite></testsuites>\n";

// The opening tags of the default form, where no run time appears and a space stands before the
// closing bracket. The Ci form orders its attributes differently and has no such space, so its
// tests spell out their own text.
std::string suite_open(std::uint64_t failed, std::uint64_t total, std::uint64_t ignored) {
  return "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
         std::to_string(failed) + "\" tests=\"" + std::to_string(total) + "\" skipped=\"" + std::to_string(ignored) +
         "\" >";
}

constexpr testrun::reports::JunitOptions CI{testrun::model::JunitForm::Ci};

// Runs the sink over the results with a tally that counts them, and returns the document.
std::string document(const std::vector<testrun::model::CompletedTest>& results, bool show_output = false,
                     testrun::reports::JunitOptions options = {},
                     std::optional<testrun::model::Duration> elapsed = std::nullopt, std::uint64_t total = 0) {
  // The recording terminal is built on rec, so rec is declared first and outlives the sink.
  Recording rec;
  JunitSink sink(recording_terminal(rec), options);
  testrun::model::RunTally tally;
  tally.show_output = show_output;
  // A total of 0 means "as many as there are results", so a caller can't ask for a real total of 0
  // with results present. A larger total imitates a run that stopped early.
  tally.total = total != 0 ? total : results.size();
  EXPECT_TRUE(sink.begin_run(results.size(), std::nullopt).ok());
  for (const auto& r : results) {
    EXPECT_TRUE(sink.report_start(r.test).ok());
    // The sink sees the tally as it was before this result: the counts go up only after the call.
    // The first result is therefore reported with all counts at 0.
    EXPECT_TRUE(sink.report_result(r, tally).ok());
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, testrun::model::Passed>) ++tally.passed;
          if constexpr (std::is_same_v<V, testrun::model::Ignored>) ++tally.ignored;
          if constexpr (std::is_same_v<V, testrun::model::Measured>) ++tally.measured;
          // A timeout counts as a failure, as do both failed verdicts. The failures attribute and
          // the answer of end_run() below rest on this sum.
          if constexpr (std::is_same_v<V, testrun::model::Failed> ||
                        std::is_same_v<V, testrun::model::FailedWithMessage> ||
                        std::is_same_v<V, testrun::model::TimedOut>) {
            ++tally.failed;
          }
        },
        r.verdict);
  }
  // Set after the loop, so the run time reaches the sink through end_run() alone.
  tally.elapsed = elapsed;
  const auto ok = sink.end_run(tally);
  EXPECT_TRUE(ok.has_value());
  // The answer may be read only if there is one; on a write error the expectation above has
  // already failed. It is true exactly when nothing failed.
  if (ok) {
    EXPECT_EQ(*ok, tally.failed == 0);
  }
  return rec.text;
}

// The test elements of a one-result document, without declaration, suite and tail.
std::string element_of(const testrun::model::CompletedTest& result, bool show_output = false,
                       testrun::reports::JunitOptions options = {}) {
  const std::string doc = document({result}, show_output, options);
  // The two forms close the suite's opening tag differently: skipped="1"> in the Ci form,
  // skipped="1" > in the default form.
  const std::string suite_end = options.form == testrun::model::JunitForm::Ci ? "\">" : "\" >";
  // The space in the searched text keeps the outer testsuites tag from matching, since an "s"
  // follows there. In the Ci form that outer tag also ends in a quote and a bracket and would
  // otherwise be cut at. If no suite is found, the outer search starts at npos and fails too,
  // which ends in the "malformed" answer.
  const std::size_t found = doc.find(suite_end, doc.find("<testsuite "));
  // Searched from the back, so that the cut is made at the last tail in the document.
  const std::size_t end = doc.rfind(TAIL);
  if (found == std::string::npos || end == std::string::npos) return "malformed: " + doc;
  // With no element written, start equals end and the answer is the empty string, which is what an
  // ignored test yields in the default form.
  const std::size_t start = found + suite_end.size();
  return doc.substr(start, end - start);
}

// A completed test with what the CI form reads besides: the measured time and the panic.
testrun::model::CompletedTest measured(testrun::model::CompletedTest result, testrun::model::Duration run_time,
                                       std::optional<testrun::model::PanicNote> panic = std::nullopt) {
  // This is apart from the time given to completed(), which is the reported one. Where both are
  // set, the Ci form writes this one.
  result.run_time = run_time;
  result.panic = std::move(panic);
  return result;
}

// The expected text is written out rather than built with suite_open(), so a slip in that helper
// can't hide here.
TEST(JunitSink, ARunWithNoTestsIsOneLine) {
  EXPECT_EQ(document({}), std::string(DECLARATION) +
                              "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
                              "failures=\"0\" tests=\"0\" skipped=\"0\" ><system-out/><system-err/></testsuite>"
                              "</testsuites>\n");
}

// The default form. Captured output of a passed test appears only with show_output on and if there
// is some; that of a failed test appears regardless; that of a timed-out test is dropped even with
// show_output on.
TEST(JunitSink, EachVerdictHasItsElement) {
  const testrun::model::TestCase t = make_test("projection_works");
  struct ElementCase {
    const char* what;
    testrun::model::CompletedTest result;
    bool show_output;
    std::string element;
  };
  // make_test() without a category gives a test whose class name is "integration".
  const std::string open = R"(<testcase classname="integration" name="projection_works" )";
  // A line feed in captured output is written as a reference between two CDATA sections, because
  // references aren't expanded inside one. So "hi\n" becomes a section with hi, the reference, and
  // an empty section for what follows the line feed. This keeps the document on one line.
  const std::vector<ElementCase> cases = {
      {"passed, no time", completed(t, testrun::model::Passed{}), false, open + R"(time="0"/>)"},
      {"passed with output, show-output off", completed(t, testrun::model::Passed{}, "hi", 250ms), false,
       open + R"(time="0.25"/>)"},
      {"passed with output, show-output on", completed(t, testrun::model::Passed{}, "hi\n", 2s), true,
       open + R"(time="2"><system-out><![CDATA[hi]]>&#xA;<![CDATA[]]></system-out></testcase>)"},
      {"passed with empty output, show-output on", completed(t, testrun::model::Passed{}), true,
       open + R"(time="0"/>)"},
      {"failed without output", completed(t, testrun::model::Failed{}), false,
       open + R"(time="0"><failure type="assert"/></testcase>)"},
      {"failed with output", completed(t, testrun::model::Failed{}, "boom", 1500us), false,
       open + R"(time="0.0015"><failure type="assert"/><system-out><![CDATA[boom]]></system-out></testcase>)"},
      {"failed with message and output", completed(t, testrun::model::FailedWithMessage{"did not panic"}, "x\nnote: y"),
       false,
       open + R"(time="0"><failure message="did not panic" type="assert"/>)"
              R"(<system-out><![CDATA[x]]>&#xA;<![CDATA[note: y]]></system-out></testcase>)"},
      {"failed with message, no output", completed(t, testrun::model::FailedWithMessage{"m"}), false,
       open + R"(time="0"><failure message="m" type="assert"/></testcase>)"},
      {"timed out: output never written", completed(t, testrun::model::TimedOut{}, "printed", 100ms), true,
       open + R"(time="0.1"><failure type="timeout"/></testcase>)"},
      {"ignored: no element", completed(t, testrun::model::Ignored{}), false, ""},
      {"benchmark: sum as time",
       completed(make_test("b::fast", TestCategory::Unit), testrun::model::Measured{bench(1, 0, 2, 1234.5, 0)}), false,
       R"(<testcase classname="benchmark::b" name="fast" time="1234.5" />)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(element_of(c.result, c.show_output), c.element) << c.what;
  }
}

// In this form the measured time wins over the reported one (250ms over 2s gives 0.25), the
// reported one is the fallback, and with neither the time is 0. Ignored tests and benchmarks
// become ordinary testcases, the benchmark with the time it ran instead of its sum.
TEST(JunitSink, CiFormEveryTestIsATestcaseAndEveryFailureSaysWhy) {
  using testrun::model::PanicNote;
  testrun::model::TestCase reasoned = make_test("t");
  // The quotes show that the reason is escaped when it becomes an attribute.
  reasoned.ignore_message = "needs a \"db\"";
  const std::string open = R"(<testcase classname="integration" name="t" )";
  struct ElementCase {
    const char* what;
    testrun::model::CompletedTest result;
    bool show_output;
    std::string element;
  };
  // A failure carries its first line as the message and the whole text as the body. The text comes
  // from the verdict's own message if there is one, else from the panic, else it is "test failed".
  // The "panicked at" line is put in front only for a panic with a known position. Quotes are
  // escaped in the attribute but stay as they are in the body.
  const std::vector<ElementCase> cases = {
      {"passed: the measured time without time reporting",
       measured(completed(make_test("t"), testrun::model::Passed{}), 1500us), false, open + R"(time="0.0015"/>)"},
      {"passed: the measured time beside the reported one",
       measured(completed(make_test("t"), testrun::model::Passed{}, {}, 2s), 250ms), false, open + R"(time="0.25"/>)"},
      {"passed, not measured: the reported time", completed(make_test("t"), testrun::model::Passed{}, {}, 2s), false,
       open + R"(time="2"/>)"},
      {"failed by a check: its first line, then its whole text at its position",
       measured(completed(make_test("t"), testrun::model::Failed{}, "out\n"), 1ms,
                PanicNote{"assertion `left == right` failed\n  left: 1\n right: 2", "t.cpp:3:5"}),
       false,
       open + R"(time="0.001"><failure message="assertion `left == right` failed" type="assert">panicked at )"
              R"(t.cpp:3:5:&#xA;assertion `left == right` failed&#xA;  left: 1&#xA; right: 2</failure>)"
              R"(<system-out><![CDATA[out]]>&#xA;<![CDATA[]]></system-out></testcase>)"},
      {"failed by a panic of unknown position",
       measured(completed(make_test("t"), testrun::model::Failed{}), 1ms, PanicNote{"boom", ""}), false,
       open + R"(time="0.001"><failure message="boom" type="assert">boom</failure></testcase>)"},
      {"failed, nothing known of why", completed(make_test("t"), testrun::model::Failed{}), false,
       open + R"(time="0"><failure message="test failed" type="assert">test failed</failure></testcase>)"},
      {"failed with a message: the message, not the panic",
       measured(completed(make_test("t"), testrun::model::FailedWithMessage{"panic did not contain\n  it: \"x\""}), 1ms,
                PanicNote{"other", "t.cpp:1:1"}),
       false,
       open + R"(time="0.001"><failure message="panic did not contain" type="assert">panic did not contain&#xA;  )"
              R"(it: "x"</failure></testcase>)"},
      {"timed out: its time, and its output",
       measured(completed(make_test("t"), testrun::model::TimedOut{}, "printed", 3s), 3s), false,
       open + R"(time="3"><failure message="time limit exceeded: the test ran for 3s" type="timeout">time limit )"
              R"(exceeded: the test ran for 3s</failure><system-out><![CDATA[printed]]></system-out></testcase>)"},
      {"marked ignored without a reason", completed(make_test("t"), testrun::model::Ignored{}), false,
       open + R"(time="0"><skipped/></testcase>)"},
      {"marked ignored with a reason", completed(reasoned, testrun::model::Ignored{}), false,
       open + R"(time="0"><skipped message="needs a &quot;db&quot;"/></testcase>)"},
      {"skipped at run time, with its output",
       measured(completed(reasoned, testrun::model::Ignored{true}, "seen"), 1ms), true,
       open + R"(time="0.001"><skipped message="needs a &quot;db&quot;"/>)"
              R"(<system-out><![CDATA[seen]]></system-out></testcase>)"},
      {"benchmark: the time it took",
       measured(
           completed(make_test("b::fast", TestCategory::Unit), testrun::model::Measured{bench(1, 0, 2, 1234.5, 0)}),
           2s),
       false, R"(<testcase classname="benchmark::b" name="fast" time="2"/>)"},
  };
  for (const auto& c : cases) {
    // A fresh document is made for each case, so no case sees results stored by an earlier one.
    EXPECT_EQ(element_of(c.result, c.show_output, CI), c.element) << c.what;
  }
}

TEST(JunitSink, CiFormSuitesCountTheTestcasesAndCarryTheRunTime) {
  // Five selected, two reported: a fail-fast run stopped after them.
  const std::string doc = document(
      {completed(make_test("a"), testrun::model::Failed{}), completed(make_test("b"), testrun::model::Ignored{})},
      false, CI, 1250ms, 5);
  // Counted from the reported results, not from the tally's total: 2 although the tally says 5.
  // The same four attributes stand on both the outer and the inner element.
  const std::string counts = R"( tests="2" failures="1" errors="0" time="1.25")";
  // Everything before the first testcase, which is the declaration and the two opening tags.
  EXPECT_EQ(doc.substr(0, doc.find("<testcase ")), std::string(DECLARATION) + "<testsuites" + counts +
                                                       R"(><testsuite name="test" package="test" id="0")" + counts +
                                                       R"( skipped="1">)");
  EXPECT_EQ(doc.substr(doc.size() - std::string(TAIL).size()), TAIL);
  // Without a run time the attribute is left out, as the schema allows.
  EXPECT_EQ(document({}, false, CI), std::string(DECLARATION) +
                                         R"(<testsuites tests="0" failures="0" errors="0"><testsuite name="test" )"
                                         R"(package="test" id="0" tests="0" failures="0" errors="0" skipped="0">)" +
                                         TAIL);
}

// The limit is counted in bytes and doesn't include the three dots, so a cut message can be up to
// three bytes longer than the limit.
TEST(JunitSink, AFailureMessageIsTheFirstLineThatSaysSomethingCutToALength) {
  const std::string long_line(testrun::reports::JUNIT_MESSAGE_LIMIT + 10, 'x');
  // A two-byte character across the limit is left out whole.
  const std::string straddling = std::string(testrun::reports::JUNIT_MESSAGE_LIMIT - 1, 'y') + "\xC3\xA9z";
  struct MessageCase {
    std::string text;
    std::string message;
  };
  // Lines that are empty or hold just a carriage return are passed over, and the carriage return
  // at the end of the chosen line is dropped. A text of exactly the limit is not cut and gets no
  // dots. An empty text gives an empty message.
  const MessageCase cases[] = {
      {"one\ntwo", "one"},
      {"\n\r\nthird\r\n", "third"},
      {"", ""},
      {long_line + "\nnext", std::string(testrun::reports::JUNIT_MESSAGE_LIMIT, 'x') + "..."},
      {std::string(testrun::reports::JUNIT_MESSAGE_LIMIT, 'x'),
       std::string(testrun::reports::JUNIT_MESSAGE_LIMIT, 'x')},
      {straddling, std::string(testrun::reports::JUNIT_MESSAGE_LIMIT - 1, 'y') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testrun::reports::junit_failure_message(c.text), c.message) << c.text;
  }
}

// In the default form the counts and the elements differ: an ignored test is in the total and in
// skipped but has no element.
TEST(JunitSink, SuiteCountsFailuresTotalAndSkippedAndKeepsCompletionOrder) {
  const std::string doc = document({
      completed(make_test("b"), testrun::model::Passed{}),
      completed(make_test("a"), testrun::model::Ignored{}),
      completed(make_test("c"), testrun::model::TimedOut{}),
      completed(make_test("d"), testrun::model::Failed{}),
  });
  // Four tests give three elements here. The two failures are the timeout of c and the failure of
  // d, and b stays before c and d as it was completed first.
  EXPECT_EQ(doc, std::string(DECLARATION) + suite_open(2, 4, 1) +
                     R"(<testcase classname="integration" name="b" time="0"/>)"
                     R"(<testcase classname="integration" name="c" time="0"><failure type="timeout"/></testcase>)"
                     R"(<testcase classname="integration" name="d" time="0"><failure type="assert"/></testcase>)" +
                     TAIL);
}

TEST(JunitSink, ClassNameAndNameFollowTheCategory) {
  struct NameCase {
    const char* test_name;
    TestCategory category;
    const char* class_name;
    const char* name;
  };
  // A unit test splits at its last "::", with "root" as the class if there is none. A
  // documentation test splits at " - ", with white space trimmed from both halves; unless there
  // are exactly two parts, the whole name is kept under "unknown". For "a:::b" the split takes the
  // first two colons, where a search from the back would give "a:" and "b".
  const NameCase cases[] = {
      {"tests::parse::empty", TestCategory::Unit, "tests::parse", "empty"},
      {"smoke", TestCategory::Unit, "root", "smoke"},
      {"a::b", TestCategory::Unit, "a", "b"},
      {"a:::b", TestCategory::Unit, "a", ":b"},  // split left to right, as "::" occurrences do not overlap
      {"a::", TestCategory::Unit, "a", ""},
      {"tests::parse::empty", TestCategory::Integration, "integration", "tests::parse::empty"},
      {"src/lib - add (line 5)", TestCategory::Documentation, "src/lib", "add (line 5)"},
      {"  src/lib\t -  add (line 5) \n", TestCategory::Documentation, "src/lib", "add (line 5)"},
      {"\xC2\xA0src/lib - add\xE3\x80\x80", TestCategory::Documentation, "src/lib", "add"},  // Unicode white space
      {"no separator", TestCategory::Documentation, "unknown", "no separator"},
      {"a - b - c", TestCategory::Documentation, "unknown", "a - b - c"},
      {"x::y", TestCategory::Unspecified, "unknown", "x::y"},
  };
  for (const auto& c : cases) {
    const auto names = testrun::reports::junit_names(make_test(c.test_name, c.category));
    EXPECT_EQ(names.class_name, c.class_name) << c.test_name;
    EXPECT_EQ(names.name, c.name) << c.test_name;
  }
}

// No trailing zeros, no exponent and no point for whole seconds: 1500us is 0.0015 and 2s is 2.
TEST(JunitSink, TimesAreTheShortestPlainDecimal) {
  struct TimeCase {
    testrun::model::Duration time;
    const char* text;
  };
  const TimeCase cases[] = {{1s, "1"}, {250ms, "0.25"}, {1500us, "0.0015"}, {2s, "2"}, {100ms, "0.1"}, {0ns, "0"}};
  for (const auto& c : cases) {
    // The time is the reported one, the fourth argument of completed(); the empty braces before it
    // stand for no output.
    EXPECT_EQ(element_of(completed(make_test("t"), testrun::model::Passed{}, {}, c.time)),
              std::string(R"(<testcase classname="integration" name="t" time=")") + c.text + "\"/>")
        << c.text;
  }
}

// A parser turns a raw line feed in an attribute into a space, so it has to be written as a
// reference. The closing angle bracket may stay as it is; quote, ampersand and opening bracket may
// not.
TEST(JunitSink, AFailureMessageWithLineBreakAndQuoteStaysOnOneLine) {
  const std::string element =
      element_of(completed(make_test("t"), testrun::model::FailedWithMessage{"expected \"a\"\ngot <b> & c"}));
  EXPECT_EQ(element, R"(<testcase classname="integration" name="t" time="0">)"
                     R"(<failure message="expected &quot;a&quot;&#xA;got &lt;b> &amp; c" type="assert"/></testcase>)");
}

TEST(JunitSink, DiscoveryIsNotSupported) {
  Recording rec;
  JunitSink sink(recording_terminal(rec));
  const testrun::model::TestCase t = make_test("t");
  // A status that has a value holds an error, the reverse of what end_run() returns. The braced
  // list is evaluated from left to right, so the three calls come in the order of a real
  // discovery.
  const testrun::platform::IoStatus statuses[] = {sink.begin_discovery(), sink.report_discovered(t, "test"),
                                                  sink.end_discovery({1, 0, 0})};
  for (const auto& status : statuses) {
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->message, "not yet implemented!");
  }
  // The refusal must not touch the terminal at all, not even with an empty write.
  EXPECT_EQ(rec.calls, 0u);
}

// The suite's opening tag comes before the elements but carries counts that are known only at the
// end, so results have to be held back until end_run().
TEST(JunitSink, NothingButTheDeclarationIsWrittenBeforeTheRunEnds) {
  Recording rec;
  JunitSink sink(recording_terminal(rec));
  const testrun::model::TestCase t = make_test("t");
  ASSERT_TRUE(sink.begin_run(2, 5).ok());
  ASSERT_TRUE(sink.report_start(t).ok());
  ASSERT_TRUE(sink.report_timeout(t).ok());
  ASSERT_TRUE(sink.report_result(completed(t, testrun::model::Failed{}, "out"), {}).ok());
  EXPECT_EQ(rec.text, DECLARATION);
  // The declaration must be flushed too, not just written, so that a reader sees it while the
  // tests still run.
  EXPECT_FALSE(rec.unflushed);
}

// Results are dropped once written; otherwise a second end_run() would repeat the testcase.
TEST(JunitSink, EndRunConsumesTheStoredResults) {
  Recording rec;
  JunitSink sink(recording_terminal(rec));
  ASSERT_TRUE(sink.report_result(completed(make_test("t"), testrun::model::Passed{}), {}).ok());
  ASSERT_TRUE(sink.end_run({}).has_value());
  // Leaves only what the second end_run() writes to be compared.
  rec.text.clear();
  ASSERT_TRUE(sink.end_run({}).has_value());
  // No declaration is expected, as that belongs to begin_run(), which isn't called here. The
  // counts are 0 because the default form takes them from the tally passed in.
  EXPECT_EQ(rec.text, suite_open(0, 0, 0) + TAIL);
}

TEST(JunitSink, MergedTimesReportElement) {
  Recording rec;
  JunitSink sink(recording_terminal(rec));
  // Needs neither a begun run nor stored results: the element is written at once, as a line of its
  // own with its own line feed.
  ASSERT_TRUE(sink.report_merged_times(2.5, 0.0015).ok());
  EXPECT_EQ(rec.text, "<report total_time=\"2.5\" compilation_time=\"0.0015\"></report>\n");
}

TEST(JunitSink, AWriteErrorIsReturnedAndTheFailedCountIsNotAnswered) {
  Recording rec;
  // Writes fail from the first one on, so begin_run() already returns an error.
  rec.fail_from = 0;
  JunitSink sink(recording_terminal(rec));
  ASSERT_TRUE(sink.begin_run(0, std::nullopt).has_value());
  // Nothing failed in this tally, so end_run() would answer true if the write had worked. The
  // error must take the place of that answer, or a lost report would look like a passed run.
  testrun::model::RunTally tally;
  const auto end = sink.end_run(tally);
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error().code.value(), EPIPE);
}

// xmllint ends what --xpath prints with a line feed of its own.
std::string without_final_line_feed(std::string text) {
  // Takes off one line feed at most. RAW_READ ends in a line feed itself, so stripping all of them
  // would lose part of the captured text.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// What xmllint gives back as the text of the named test's system-out element.
std::string parsed_system_out(const std::string& doc, const std::string& test_name) {
  // The name is pasted into a single-quoted XPath literal, so it must not contain a single quote.
  // The last argument, "-", makes xmllint read the document from its standard input. An element
  // that doesn't exist reads as the empty string, not as an error.
  const auto run = test_support::run_consumer(
      "xmllint", {"--xpath", "string(//testcase[@name='" + test_name + "']/system-out)", "-"}, doc);
  EXPECT_EQ(run.status, 0) << run.err;
  return without_final_line_feed(run.out);
}

// Everything a test might print: markup, CDATA terminators, processing-instruction
// openers, line breaks (leading, doubled, trailing), quotes, multi-byte text.
const std::string TRICKY =
    "\nfirst <b>&amp;</b> ]]> <?pi?> <![CDATA[x]]>\n\n\"q\" 'a' caf\xC3\xA9 \xF0\x9F\x98\x80\n]]";
// Control characters and invalid UTF-8: XML 1.0 cannot hold them, so they read back as U+FFFD.
const std::string RAW = std::string("esc \x1b[1m nul ", 13) + std::string(1, '\0') + " bad \xFF\xFE end\n";
// Each bad byte is replaced on its own: ESC and NUL give one U+FFFD each, and the adjacent FF and
// FE give two, not one. RAW needs its explicit length of 13 and the separately built NUL, since a
// plain C string would end at the NUL.
const std::string RAW_READ = "esc \xEF\xBF\xBD[1m nul \xEF\xBF\xBD bad \xEF\xBF\xBD\xEF\xBF\xBD end\n";

// A document with every kind of element and hard content.
std::string full_document() {
  // Output display is on so that the passed test's text is written as well; without it, only the
  // failed ones would bring captured output into the document.
  return document(
      {
          completed(make_test("passes"), testrun::model::Passed{}, TRICKY, 12345678901ns),
          completed(make_test("fails"), testrun::model::Failed{}, TRICKY),
          completed(make_test("says why"), testrun::model::FailedWithMessage{"line\n\"two\" & <three>"}, RAW),
          completed(make_test("slow"), testrun::model::TimedOut{}, TRICKY, 3s),
          completed(make_test("skipped"), testrun::model::Ignored{}),
          completed(make_test("m::bench", TestCategory::Unit), testrun::model::Measured{bench(5, 1, 9, 1e12, 3)}),
          completed(make_test("src/lib - add (line 5)", TestCategory::Documentation), testrun::model::Passed{}),
      },
      /*show_output=*/true);
}

TEST(JunitSink, XmllintParsesTheDocumentAndReadsTheCapturedOutputBack) {
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint", test_support::SAME_BYTES_AS_LINUX));
  // Where the test isn't skipped, a missing xmllint makes it fail, so the parser checks can't drop
  // out unnoticed.
  ASSERT_TRUE(test_support::program_path("xmllint")) << "xmllint is not installed (package libxml2-utils)";
  const std::string doc = full_document();
  // One line, ended by its only line feed.
  ASSERT_EQ(doc.find('\n'), doc.size() - 1);

  // Checks that the document is well-formed before any value is read from it; the reads below mean
  // nothing if parsing fails.
  const auto parse = test_support::run_consumer("xmllint", {"--noout", "-"}, doc);
  ASSERT_EQ(parse.status, 0) << parse.err << "\n" << doc;

  // Carriage returns are left out on purpose: XML parsers turn them into line feeds.
  EXPECT_EQ(parsed_system_out(doc, "passes"), TRICKY);
  // TRICKY contains a CDATA terminator and ends in two brackets, right where the section's own
  // terminator follows. Both must come back unchanged.
  EXPECT_EQ(parsed_system_out(doc, "fails"), TRICKY);
  EXPECT_EQ(parsed_system_out(doc, "says why"), RAW_READ);
  // No system-out is written for a timeout in this form, so the query finds nothing.
  EXPECT_EQ(parsed_system_out(doc, "slow"), "");
  // The line feed survives because it is written as a reference in the attribute.
  const auto message = test_support::run_consumer(
      "xmllint", {"--xpath", "string(//testcase[@name=\"says why\"]/failure/@message)", "-"}, doc);
  EXPECT_EQ(without_final_line_feed(message.out), "line\n\"two\" & <three>");
  const auto count = test_support::run_consumer("xmllint", {"--xpath", "count(//testcase)", "-"}, doc);
  // Six of the seven results, since the ignored one has no element in this form.
  EXPECT_EQ(without_final_line_feed(count.out), "6");
}

// The Ci form of the same results, failures with hostile texts in their messages.
std::string full_ci_document() {
  using testrun::model::PanicNote;
  // Carriage returns are part of the texts here, unlike in full_document(), and the documentation
  // test brings a tab and a carriage return into its class name. The skipped test has no measured
  // time.
  return document(
      {
          measured(completed(make_test("passes"), testrun::model::Passed{}, TRICKY), 12345678901ns),
          measured(completed(make_test("fails"), testrun::model::Failed{}, TRICKY + "\r\nprogress\r"), 1ms,
                   PanicNote{TRICKY + RAW, "f:1:2"}),
          measured(completed(make_test("says why"), testrun::model::FailedWithMessage{RAW + "\tand\r\nmore"}, RAW),
                   1ms),
          measured(completed(make_test("slow"), testrun::model::TimedOut{}, TRICKY, 3s), 3s),
          completed(make_test("skipped"), testrun::model::Ignored{}),
          measured(
              completed(make_test("m::bench", TestCategory::Unit), testrun::model::Measured{bench(5, 1, 9, 1e12, 3)}),
              1s),
          measured(completed(make_test("tab\tand\rcr - x", TestCategory::Documentation), testrun::model::Passed{}),
                   1ms),
      },
      /*show_output=*/true, CI, 20s);
}

std::string xpath(const std::string& doc, const std::string& expression) {
  // Only a failed xmllint run is caught here. A query that matches nothing gives an empty string,
  // which the caller's comparison has to notice.
  const auto run = test_support::run_consumer("xmllint", {"--xpath", expression, "-"}, doc);
  EXPECT_EQ(run.status, 0) << run.err;
  return without_final_line_feed(run.out);
}

TEST(JunitSink, XmllintReadsTheCiFormsFailureTextsBackExactly) {
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint", test_support::SAME_BYTES_AS_LINUX));
  ASSERT_TRUE(test_support::program_path("xmllint")) << "xmllint is not installed (package libxml2-utils)";
  const std::string doc = full_ci_document();
  ASSERT_EQ(doc.find('\n'), doc.size() - 1);
  // The first non-empty line of TRICKY, and RAW read back with U+FFFD for what XML cannot hold.
  EXPECT_EQ(xpath(doc, "string(//testcase[@name='fails']/failure/@message)"),
            "first <b>&amp;</b> ]]> <?pi?> <![CDATA[x]]>");
  // TRICKY starts with a line feed, so an empty line follows the position. The body keeps it,
  // while the message above skips it.
  EXPECT_EQ(xpath(doc, "string(//testcase[@name='fails']/failure)"), "panicked at f:1:2:\n" + TRICKY + RAW_READ);
  EXPECT_EQ(xpath(doc, "string(//testcase[@name='says why']/failure/@message)"),
            "esc \xEF\xBF\xBD[1m nul \xEF\xBF\xBD bad \xEF\xBF\xBD\xEF\xBF\xBD end");
  // Tabs and carriage returns stay what they were, in attributes as in text.
  EXPECT_EQ(xpath(doc, "string(//testcase[@name='says why']/failure)"), RAW_READ + "\tand\r\nmore");
  // A parser would turn a raw tab or carriage return in an attribute into a space. The predicate
  // would then match no testcase and the result would be empty, so this checks the references as
  // well as the value.
  EXPECT_EQ(xpath(doc, "string(//testcase[@classname='tab\tand\rcr']/@classname)"), "tab\tand\rcr");
  // So does what a test printed.
  EXPECT_EQ(xpath(doc, "string(//testcase[@name='says why']/system-out)"), RAW_READ);
  // A raw carriage return would be read back as a line feed, so those in captured output have to
  // be written as references too.
  EXPECT_EQ(xpath(doc, "string(//testcase[@name='fails']/system-out)"), TRICKY + "\r\nprogress\r");
  // All seven results count here, as the ignored test has its element in the Ci form.
  EXPECT_EQ(xpath(doc, "count(//testcase)"), "7");
  // The 20s given to document() as the elapsed time of the run, not a sum of the tests' times.
  EXPECT_EQ(xpath(doc, "string(//testsuite/@time)"), "20");
}

TEST(JunitSink, TheDocumentIsValidAgainstTheJunitSchema) {
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint", test_support::SAME_BYTES_AS_LINUX));
  ASSERT_TRUE(test_support::program_path("xmllint")) << "xmllint is not installed (package libxml2-utils)";
  // The macro has to expand to a string literal, as the path is joined to it at compile time.
  const std::filesystem::path schema = PROJECT_SOURCE_DIR "/../shared/schemas/junit-10.xsd";
  // Unlike a missing xmllint, a missing schema skips the test, with a message that says nothing
  // was validated.
  if (!std::filesystem::exists(schema)) {
    GTEST_SKIP() << "JUnit schema not found at " << schema.string() << ": the documents were NOT validated against it";
  }
  // Both forms, each with a full run and an empty one. The empty Ci document also covers the case
  // where the time attribute is left out.
  for (const std::string& doc : {full_document(), document({}), full_ci_document(), document({}, false, CI)}) {
    // xmllint ends with a status other than 0 if the document breaks the schema, and its error
    // text goes into the failure output.
    const auto valid = test_support::run_consumer("xmllint", {"--noout", "--schema", schema.string(), "-"}, doc);
    EXPECT_EQ(valid.status, 0) << valid.err << "\n" << doc;
  }
}

}  // namespace
