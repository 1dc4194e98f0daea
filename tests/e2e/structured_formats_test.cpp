// The JSON event stream and the JUnit document as the real executables write them, read
// back by the programs that consume them (jq, xmllint) and checked for exact text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/consumer.hpp"
#include "test_support/windows_skip.hpp"

namespace {

// The dashboard program holds the five passing tests; the fixture supplies what they cannot:
// failures, ignored cases, slow cases and captured output.
const std::string EXE = DASHBOARD_TESTS_EXE;
const std::string FIXTURE = FIXTURE_TESTS_EXE;
// PROJECT_SOURCE_DIR must be a string literal, since it is joined to the rest at compile time. The
// schema lies outside the project directory and may be absent; expect_valid_junit allows for that.
const std::filesystem::path SCHEMA = PROJECT_SOURCE_DIR "/../shared/schemas/junit-10.xsd";

// The names are in registry order, and the one-thread runs below expect their events and test
// cases in this order.
const std::string N1 = "dashboard_projection_maps_snapshot_fields";
const std::string N2 = "dashboard_projection_tests_flags_partial_payloads_as_missing";
const std::string N3 = "dashboard_projection_tests_missing_note_uses_missing_note_state";
const std::string N4 = "project_snapshot_constructs_shopify_customer_url_from_id_and_slug";
const std::string N5 = "project_snapshot_returns_none_urls_when_ids_absent";

// Extra variables are added after TESTRUN_UNSTABLE, so a test can set, for example, time limits
// without repeating the switch.
test_support::ChildOptions unstable(std::vector<std::pair<std::string, std::optional<std::string>>> more = {}) {
  test_support::ChildOptions options;
  options.env = {{"TESTRUN_UNSTABLE", "1"}};
  options.env.insert(options.env.end(), more.begin(), more.end());
  return options;
}

// The program's path from PATH; empty when absent.
std::string program_path(const std::string& name) { return test_support::program_path(name).value_or(""); }

// Runs a consumer program with the bytes on its standard input.
test_support::ChildResult consume(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input) {
  const std::string exe = program_path(program);
  if (exe.empty()) {
    // Records a failure but does not stop the test. The caller goes on with an empty result, so
    // its own checks may report further failures after this one.
    ADD_FAILURE() << program << " is not installed (scripts/install-deps.sh installs it)";
    return {};
  }
  test_support::ChildOptions options;
  options.stdin_bytes = input;
  return test_support::run(exe, args, options);
}

// Registered cases of the fixture, from its own listing.
int fixture_case_count() {
  // Counting at run time means a new fixture case does not require an edit to the expected totals.
  // The pattern wants the plural "tests" at the end of the output; if it does not match, the
  // result is -1.
  const auto listing = test_support::run(FIXTURE, {"--list"});
  std::smatch match;
  const std::regex counts("\n([0-9]+) tests, 0 benchmarks\n$");
  return std::regex_search(listing.out, match, counts) ? std::stoi(match[1]) : -1;
}

// Matches plain decimals only. A value such as 1.2e-05 would become {T}e-05 and so fail the exact
// comparison instead of being hidden by the mask.
std::string mask_exec_time(const std::string& text) {
  return test_support::mask(text, R"("exec_time": [0-9]+(\.[0-9]+)?)", "\"exec_time\": {T}");
}

// Here "event" comes before "name", while in the ok event it comes after. The comparisons are on
// text, so the key order matters even though a JSON reader would not care.
std::string started(const std::string& name) {
  return "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"" + name + "\" }\n";
}

// There is no "exec_time" key here, because a test event carries one only when times are asked
// for, as JsonTimesAndShuffleSeedWhenAsked does.
std::string ok(const std::string& name) {
  return "{ \"type\": \"test\", \"name\": \"" + name + "\", \"event\": \"ok\" }\n";
}

// Every line is one JSON object that jq reads on its own.
void expect_every_line_is_json(const std::string& stream) {
  std::istringstream lines(stream);
  for (std::string line; std::getline(lines, line);) {
    // Each line goes to its own jq process, so an object spread over two lines fails even though
    // jq would accept the stream as a whole. With -e the exit status follows the result: a parse
    // error, a value that is not an object, or no value at all gives a nonzero status.
    const auto parsed = consume("jq", {"-e", "type == \"object\""}, line);
    EXPECT_TRUE(parsed.exited_with(0)) << line << "\n" << parsed.err;
  }
}

TEST(StructuredFormats, JsonRunOfTheFiveTestsOnOneThread) {
  const auto result =
      test_support::run(EXE, {"--format", "json", "-Z", "unstable-options", "--test-threads", "1"}, unstable());
  // With one thread each test's started event is directly followed by its result, so the whole
  // stream can be compared as one text.
  EXPECT_EQ(mask_exec_time(result.out),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 5 }\n" + started(N1) + ok(N1) +
                started(N2) + ok(N2) + started(N3) + ok(N3) + started(N4) + ok(N4) + started(N5) + ok(N5) +
                "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 5, \"failed\": 0, \"ignored\": 0, "
                "\"measured\": 0, \"filtered_out\": 0, \"exec_time\": {T} }\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(0));
  // The run time is a plain number, never written with an exponent.
  EXPECT_EQ(result.out.find("e-"), std::string::npos);
  // The exact text checks stand before the skip so that they count on Windows too; what follows
  // needs jq.
  SKIP_ON_WINDOWS(test_support::needs_linux_program("jq", test_support::SAME_BYTES_AS_LINUX));
  expect_every_line_is_json(result.out);
  // The select keeps just the closing suite event, since the opening one has the event "started".
  // If no event matched, jq would print nothing and -e would make that a failure as well.
  const auto time =
      consume("jq", {"-e", "select(.type == \"suite\" and .event == \"ok\") | .exec_time > 0"}, result.out);
  EXPECT_TRUE(time.exited_with(0)) << time.out << time.err;
}

TEST(StructuredFormats, JsonRunLeftWithOneTestIsFourLines) {
  // No thread count is needed, as a single test can finish in only one order. The full name is
  // used as the filter and leaves 5 - 1 = 4 filtered out.
  const auto result = test_support::run(EXE, {"--format", "json", "-Z", "unstable-options", N5}, unstable());
  EXPECT_EQ(mask_exec_time(result.out),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n" + started(N5) + ok(N5) +
                "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, \"ignored\": 0, "
                "\"measured\": 0, \"filtered_out\": 4, \"exec_time\": {T} }\n");
  EXPECT_TRUE(result.exited_with(0));
}

TEST(StructuredFormats, JsonTimesAndShuffleSeedWhenAsked) {
  const auto result = test_support::run(
      EXE, {"--format", "json", "-Z", "unstable-options", "--report-time", "--shuffle-seed", "7", "urls_when"},
      unstable());
  // Only the first line is compared: the seed appears in the opening suite event, as a number
  // without quotes.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1, \"shuffle_seed\": 7 }");
  EXPECT_TRUE(result.exited_with(0));
  SKIP_ON_WINDOWS(test_support::needs_linux_program("jq", test_support::SAME_BYTES_AS_LINUX));
  // Reduces the stream to the name and the JSON type of the time, so the check does not depend on
  // how long the test took. "urls_when" occurs in N5 alone.
  const auto lines = consume(
      "jq", {"-c", "select(.type == \"test\" and .event == \"ok\") | [.name, (.exec_time | type)]"}, result.out);
  EXPECT_EQ(lines.out, "[\"" + N5 + "\",\"number\"]\n") << result.out;
}

TEST(StructuredFormats, JsonFailuresCarryTheirCapturedOutputAndMessages) {
  // Each of the four filters is meant to pick one fixture case. They are substrings, so a new case
  // whose name contains one of them would change the events and totals below.
  const auto result =
      test_support::run(FIXTURE,
                        {"--format", "json", "-Z", "unstable-options", "--test-threads", "1", "print_and_fail",
                         "should_panic_not_raised", "ignored_with_message", "print_and_pass"},
                        unstable());
  EXPECT_TRUE(result.exited_with(101));
  SKIP_ON_WINDOWS(test_support::needs_linux_program("jq", test_support::SAME_BYTES_AS_LINUX));
  expect_every_line_is_json(result.out);
  // jq gives null for a key that is not there, so the nulls below mean that the event has no
  // message. The ignored case carries its reason, and the missing panic carries an explanation.
  const auto events = consume(
      "jq", {"-c", "select(.type == \"test\" and .event != \"started\") | [.name, .event, .message]"}, result.out);
  EXPECT_EQ(events.out,
            "[\"ignored_with_message\",\"ignored\",\"slow\"]\n"
            "[\"print_and_fail\",\"failed\",null]\n"
            "[\"print_and_pass\",\"ok\",null]\n"
            "[\"should_panic_not_raised\",\"failed\",\"test did not panic as expected at "
            "tests/fixtures/runner_fixture_tests.cpp:1:1\"]\n");
  // With -j jq prints the string raw and adds no newline. The test on .stdout drops the started
  // event, which has the same name but no output. Text for standard output and standard error
  // arrives in this one field, in the order written.
  const auto output = consume("jq", {"-j", "select(.name == \"print_and_fail\" and .stdout) | .stdout"}, result.out);
  EXPECT_EQ(output.out.rfind("to stdout\nto stderr\n\nthread 'print_and_fail' (", 0), 0u) << output.out;
  EXPECT_NE(output.out.find("  left: \"left\"\n right: \"right\"\n"), std::string::npos) << output.out;
  const auto end = consume(
      "jq",
      {"-c",
       "select(.type == \"suite\" and .event != \"started\") | [.event, .passed, .failed, .ignored, .filtered_out]"},
      result.out);
  // One pass, two failures and one ignored case make four selected, and the rest of the fixture
  // counts as filtered out: with 30 cases it would be 26.
  EXPECT_EQ(end.out, "[\"failed\",1,2,1," + std::to_string(fixture_case_count() - 4) + "]\n");
}

// In a parallel run, what a test prints through the C library or from a thread it starts stays
// inside its own event: every line of the stream is still one JSON object.
TEST(StructuredFormats, JsonStreamHoldsWhatTestsPrintThroughTheCLibraryAndTheirThreads) {
  SKIP_ON_WINDOWS(test_support::C_STREAMS_NOT_CAPTURED);
  // Three threads let the selected tests overlap, which is what could mix their output. Without
  // --show-output the stream would not be asked for the output of tests that pass.
  const auto result = test_support::run(FIXTURE,
                                        {"--format", "json", "-Z", "unstable-options", "--test-threads", "3",
                                         "--show-output", "c_stdio_", "isolation_", "spawns_thread"},
                                        unstable());
  EXPECT_TRUE(result.exited_with(101));
  // Text that escaped the capture of standard error would end up here.
  EXPECT_EQ(result.err, "");
  expect_every_line_is_json(result.out);
  const auto output =
      consume("jq", {"-j", "select(.name == \"c_stdio_prints_and_fails\" and .stdout) | .stdout"}, result.out);
  // The lines are expected in the order written, though they come from C and C++ streams, from
  // both outputs and from a second thread. Only the start is compared, because a thread id
  // follows.
  EXPECT_EQ(output.out.rfind("printf 1\ncout between\nputs\nfputs\nfwrite\n!\nfprintf to stderr\n"
                             "printf from a thread it started\n\nthread '",
                             0),
            0u)
      << output.out;
  const auto helper = consume("jq", {"-j", "select(.name == \"spawns_thread\" and .stdout) | .stdout"}, result.out);
  // The helper thread has no name, so its panic is reported as '<unnamed>', yet the text still
  // belongs to the event of the test that started it.
  EXPECT_EQ(helper.out.rfind("from the helper thread\n\nthread '<unnamed>' (", 0), 0u) << helper.out;
}

// Parses the document with xmllint, validating it against the JUnit schema when it is there.
void expect_valid_junit(const std::string& doc) {
  // Well-formedness is checked first and does not depend on the schema. With --noout xmllint
  // prints no document, so the exit status tells the result.
  const auto parsed = consume("xmllint", {"--noout", "-"}, doc);
  EXPECT_TRUE(parsed.exited_with(0)) << parsed.err << "\n" << doc;
  if (!std::filesystem::exists(SCHEMA)) {
    // A missing schema does not fail the test, so the note is there to keep a pass from being
    // taken for a full validation.
    std::cout << "note: JUnit schema not found at " << SCHEMA.string()
              << ": the document was parsed but NOT validated against it\n";
    return;
  }
  const auto valid = consume("xmllint", {"--noout", "--schema", SCHEMA.string(), "-"}, doc);
  EXPECT_TRUE(valid.exited_with(0)) << valid.err << "\n" << doc;
}

// An XPath string() of a node that does not exist is empty, so a missing element shows up as a
// mismatch with the expected text. The exit status is not looked at here.
std::string xpath(const std::string& doc, const std::string& expression) {
  std::string out = consume("xmllint", {"--xpath", expression, "-"}, doc).out;
  // Removes one newline only, so output that itself ends in a newline, such as "hello from
  // clog\n", keeps its own.
  if (!out.empty() && out.back() == '\n') out.pop_back();  // xmllint adds one of its own
  return out;
}

TEST(StructuredFormats, JunitRunOfTheFiveTestsIsOneValidLine) {
  const auto result =
      test_support::run(EXE, {"--format", "junit", "-Z", "unstable-options", "--test-threads", "1"}, unstable());
  std::string cases;
  for (const auto& name : {N1, N2, N3, N4, N5}) {
    // The time is "0" because no option asks for times, which makes the document the same on each
    // run and lets it be compared without a mask.
    cases += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"0\"/>";
  }
  // The document is one line with one newline at the end. Spaces count as well, including the one
  // before the closing bracket of the testsuite tag.
  EXPECT_EQ(result.out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" "
            "id=\"0\" errors=\"0\" failures=\"0\" tests=\"5\" skipped=\"0\" >" +
                cases + "<system-out/><system-err/></testsuite></testsuites>\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(0));
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint", test_support::SAME_BYTES_AS_LINUX));
  expect_valid_junit(result.out);
}

TEST(StructuredFormats, JunitFailuresTimeoutsAndOutputReadBack) {
  // No thread count is set, because the checks below find each case by name and do not depend on
  // order. The time limits are set low so that slow_pass exceeds them.
  const auto result = test_support::run(
      FIXTURE,
      {"--format", "junit", "-Z", "unstable-options", "--ensure-time", "--show-output", "print_and_fail",
       "should_panic_not_raised", "ignored_with_message", "slow_pass", "print_and_pass"},
      unstable({{"TESTRUN_TIME_UNIT", "100,200"}}));
  EXPECT_TRUE(result.exited_with(101));
  ASSERT_EQ(result.out.find('\n'), result.out.size() - 1) << result.out;
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint", test_support::SAME_BYTES_AS_LINUX));
  expect_valid_junit(result.out);

  // The three failures are print_and_fail, should_panic_not_raised and slow_pass, which goes over
  // its time limit.
  EXPECT_EQ(xpath(result.out, "string(//testsuite/@failures)"), "3");
  EXPECT_EQ(xpath(result.out, "string(//testsuite/@tests)"), "5");
  EXPECT_EQ(xpath(result.out, "string(//testsuite/@skipped)"), "1");
  // The ignored case counts in "tests" and "skipped" but gets no testcase element, so five tests
  // leave four elements.
  EXPECT_EQ(xpath(result.out, "count(//testcase)"), "4");
  EXPECT_EQ(xpath(result.out, "string(//testcase[@name='slow_pass']/failure/@type)"), "timeout");
  // A timed-out test gets a failure element but no system-out, even though --show-output is given.
  EXPECT_EQ(xpath(result.out, "count(//testcase[@name='slow_pass']/system-out)"), "0");
  EXPECT_EQ(xpath(result.out, "string(//testcase[@name='should_panic_not_raised']/failure/@message)"),
            "test did not panic as expected at tests/fixtures/runner_fixture_tests.cpp:1:1");
  EXPECT_EQ(xpath(result.out, "string(//testcase[@name='print_and_pass']/@classname)"), "root");
  // Text from cout and clog appears together in system-out, in the order written.
  EXPECT_EQ(xpath(result.out, "string(//testcase[@name='print_and_pass']/system-out)"),
            "hello from cout\nhello from clog\n");
  // The captured text must survive XML escaping: quotes, line breaks and leading spaces come back
  // unchanged when xmllint reads them.
  const std::string failed_output = xpath(result.out, "string(//testcase[@name='print_and_fail']/system-out)");
  EXPECT_EQ(failed_output.rfind("to stdout\nto stderr\n\nthread 'print_and_fail' (", 0), 0u) << failed_output;
  EXPECT_NE(failed_output.find("  left: \"left\"\n right: \"right\"\n"), std::string::npos) << failed_output;
}

}  // namespace
