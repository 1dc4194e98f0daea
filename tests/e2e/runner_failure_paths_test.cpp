// The runner's failure paths, driven through the fixture executable whose cases fail, panic,
// print, sleep and crash on purpose: verdicts, panic reports, capture, fail-fast, aborts.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/windows_skip.hpp"

namespace {

const std::string EXE = FIXTURE_TESTS_EXE;
const std::string SOURCE = "tests/fixtures/runner_fixture_tests.cpp";

test_support::ChildResult run(const std::vector<std::string>& args,
                              std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
  test_support::ChildOptions options;
  options.env = std::move(env);
  return test_support::run(EXE, args, options);
}

// Registered cases of the fixture, from its own listing.
int case_count() {
  static const int count = [] {
    const auto listing = run({"--list"});
    std::smatch match;
    const std::regex counts("\n([0-9]+) tests, 0 benchmarks\n$");
    return std::regex_search(listing.out, match, counts) ? std::stoi(match[1]) : -1;
  }();
  return count;
}

// "{file}:{line}:{column}" of the first occurrence of needle in the fixture source, the
// column being that of the needle's first character. A direct testrun::panic call reports
// the column of its opening parenthesis (where g++ puts the call's source location).
std::string position_of(const std::string& needle) {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + SOURCE);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto column = line.find(needle); column != std::string::npos) {
      return SOURCE + ":" + std::to_string(number) + ":" + std::to_string(column + 1);
    }
  }
  ADD_FAILURE() << "not in the fixture source: " << needle;
  return {};
}

std::string summary(const std::string& word, int passed, int failed, int ignored, int selected) {
  return "\ntest result: " + word + ". " + std::to_string(passed) + " passed; " + std::to_string(failed) + " failed; " +
         std::to_string(ignored) + " ignored; 0 measured; " + std::to_string(case_count() - selected) +
         " filtered out; finished in {T}s\n\n";
}

const std::string NOTE = "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";

std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

TEST(RunnerFailures, FailedChecksPutTheirReportsIntoTheFailuresSection) {
  const auto result = run({"--test-threads", "1", "check_fails", "check_eq_fails"});
  EXPECT_EQ(test_support::mask_times_and_ids(result.out),
            "\nrunning 2 tests\n"
            "test check_eq_fails ... FAILED\n"
            "test check_fails ... FAILED\n"
            "\nfailures:\n\n"
            "---- check_eq_fails stdout ----\n"
            "\nthread 'check_eq_fails' ({ID}) panicked at " +
                position_of("CHECK_EQ(count, 1U)") +
                ":\n"
                "assertion `left == right` failed\n  left: 2\n right: 1\n" +
                NOTE +
                "\n---- check_fails stdout ----\n"
                "\nthread 'check_fails' ({ID}) panicked at " +
                position_of("CHECK(!stale)") +
                ":\n"
                "assertion failed: !stale\n"
                "\n\nfailures:\n    check_eq_fails\n    check_fails\n" +
                summary("FAILED", 0, 2, 0, 2));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(101));
}

TEST(RunnerFailures, PanicExpectationsAndFailureTexts) {
  struct Case {
    std::string name;
    std::string line;   // the result line after "test "
    std::string block;  // the test's block in the failures section, empty when it passes
  };
  const std::vector<Case> cases = {
      {"should_panic_any", "should_panic_any - should panic ... ok", ""},
      {"should_panic_with_match", "should_panic_with_match - should panic ... ok", ""},
      {"should_panic_not_raised", "should_panic_not_raised - should panic ... FAILED",
       "---- should_panic_not_raised stdout ----\nnote: test did not panic as expected at " + SOURCE + ":1:1\n"},
      {"should_panic_with_mismatch", "should_panic_with_mismatch - should panic ... FAILED",
       "---- should_panic_with_mismatch stdout ----\n\nthread 'should_panic_with_mismatch' ({ID}) panicked at " +
           position_of("(\"fizz\")") + ":\nfizz\n" + NOTE +
           "note: panic did not contain expected string\n      panic message: \"fizz\"\n expected substring: "
           "\"boom\"\n"},
      // The failure text of a body is no panic report: nothing is printed for it.
      {"returns_failure_text", "returns_failure_text ... FAILED", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run({"--exact", c.name});
    const std::string out = test_support::mask_times_and_ids(result.out);
    EXPECT_NE(out.find("\ntest " + c.line + "\n"), std::string::npos) << out;
    const bool passes = c.line.ends_with("ok");
    EXPECT_TRUE(result.exited_with(passes ? 0 : 101));
    if (!c.block.empty()) {
      EXPECT_NE(out.find("\nfailures:\n\n" + c.block + "\nfailures:\n    " + c.name + "\n"), std::string::npos) << out;
    } else if (!passes) {
      EXPECT_NE(out.find("\nfailures:\n\nfailures:\n    " + c.name + "\n"), std::string::npos) << out;
    }
  }
}

TEST(RunnerFailures, ExceptionsOtherThanPanicsFailTheTest) {
  const auto plain = run({"--exact", "throws_exception"});
  EXPECT_NE(plain.out.find("test throws_exception ... FAILED\n"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("std::runtime_error`: plain exception\n"), std::string::npos) << plain.out;
  EXPECT_TRUE(plain.exited_with(101));

  const auto expected_text = run({"--exact", "should_panic_with_non_text"});
  EXPECT_NE(expected_text.out.find("note: expected panic with string value,\n found non-string value: `"),
            std::string::npos)
      << expected_text.out;
  EXPECT_NE(expected_text.out.find("`\n     expected substring: \"boom\"\n"), std::string::npos) << expected_text.out;
}

TEST(RunnerFailures, IgnoredCasesWithAndWithoutMessage) {
  const auto pretty = run({"--test-threads", "1", "ignored_"});
  EXPECT_EQ(test_support::mask_times_and_ids(pretty.out),
            "\nrunning 2 tests\ntest ignored_plain ... ignored\n"
            "test ignored_with_message ... ignored, slow\n" +
                summary("ok", 0, 0, 2, 2));
  EXPECT_TRUE(pretty.exited_with(0));

  const auto terse = run({"-q", "--exact", "ignored_with_message"});
  EXPECT_EQ(test_support::mask_times_and_ids(terse.out),
            "\nrunning 1 test\ni" + summary("ok", 0, 0, 1, 1) + "test: ignored_with_message, ignore_message: slow\n\n");

  const auto included = run({"--test-threads", "1", "--include-ignored", "ignored_"});
  EXPECT_EQ(
      test_support::mask_times_and_ids(included.out),
      "\nrunning 2 tests\ntest ignored_plain ... ok\ntest ignored_with_message ... ok\n" + summary("ok", 2, 0, 0, 2));
}

TEST(RunnerFailures, CapturedOutputShowsUnderItsTest) {
  const auto result = run({"--test-threads", "1", "--show-output", "print_and"});
  EXPECT_EQ(test_support::mask_times_and_ids(result.out),
            "\nrunning 2 tests\ntest print_and_fail ... FAILED\ntest print_and_pass ... ok\n"
            "\nsuccesses:\n\n---- print_and_pass stdout ----\nhello from cout\nhello from clog\n\n"
            "\nsuccesses:\n    print_and_pass\n"
            "\nfailures:\n\n---- print_and_fail stdout ----\nto stdout\nto stderr\n"
            "\nthread 'print_and_fail' ({ID}) panicked at " +
                position_of("CHECK_EQ(std::string(\"left\")") +
                ":\n"
                "assertion `left == right` failed\n  left: \"left\"\n right: \"right\"\n" +
                NOTE + "\n\nfailures:\n    print_and_fail\n" + summary("FAILED", 1, 1, 0, 2));
  EXPECT_EQ(result.err, "");
}

TEST(RunnerFailures, NoCaptureLetsOutputAndReportsThrough) {
  const auto result = run({"--test-threads", "1", "--no-capture", "print_and"});
  const std::string out = test_support::mask_times_and_ids(result.out);
  EXPECT_NE(out.find("test print_and_fail ... to stdout\nFAILED\n"), std::string::npos) << out;
  EXPECT_NE(out.find("test print_and_pass ... hello from cout\nok\n"), std::string::npos) << out;
  // Nothing was captured, so the failures section has no block.
  EXPECT_NE(out.find("\nfailures:\n\nfailures:\n    print_and_fail\n"), std::string::npos) << out;
  EXPECT_EQ(test_support::mask_times_and_ids(result.err),
            "to stderr\n\nthread 'print_and_fail' ({ID}) panicked at " + position_of("CHECK_EQ(std::string(\"left\")") +
                ":\nassertion `left == right` failed\n  left: \"left\"\n right: \"right\"\n" + NOTE +
                "hello from clog\n");
}

TEST(RunnerFailures, ParallelTestsNeverSeeEachOthersOutput) {
  const auto result = run({"--test-threads", "2", "--show-output", "isolation_"});
  std::string alpha;
  std::string beta;
  for (int i = 0; i < 40; ++i) {
    alpha += "alpha line " + std::to_string(i) + "\n";
    beta += "beta line " + std::to_string(i) + "\n";
  }
  EXPECT_NE(result.out.find("---- isolation_a stdout ----\n" + alpha + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("---- isolation_b stdout ----\n" + beta + "\n"), std::string::npos) << result.out;
  EXPECT_TRUE(result.exited_with(0));
}

// What the C library writes (printf, puts, fputs, fwrite and putchar to stdout, fprintf to
// stderr) lands in the test's captured output among its C++ stream output, and nowhere else,
// while another test prints at the same time.
TEST(RunnerFailures, CStandardLibraryOutputIsCaptured) {
  SKIP_ON_WINDOWS(test_support::C_STREAMS_NOT_CAPTURED);
  const auto result = run({"--test-threads", "2", "c_stdio_prints_and_fails", "isolation_a"});
  const std::string out = test_support::mask_times_and_ids(result.out);
  const std::string rest =
      "\nfailures:\n\n---- c_stdio_prints_and_fails stdout ----\n"
      "printf 1\ncout between\nputs\nfputs\nfwrite\n!\nfprintf to stderr\nprintf from a thread it started\n"
      "\nthread 'c_stdio_prints_and_fails' ({ID}) panicked at " +
      position_of("CHECK(passes)") +
      ":\n"
      "assertion failed: passes\n" +
      NOTE + "\n\nfailures:\n    c_stdio_prints_and_fails\n" + summary("FAILED", 1, 1, 0, 2);
  const std::string failed = "test c_stdio_prints_and_fails ... FAILED\n";
  const std::string passed = "test isolation_a ... ok\n";
  // Completion order decides the order of the two result lines.
  EXPECT_TRUE(out == "\nrunning 2 tests\n" + failed + passed + rest ||
              out == "\nrunning 2 tests\n" + passed + failed + rest)
      << out;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(101));
}

// Without capture the C streams write through at once, in their place among the C++ streams'
// output and the report lines, not when the process ends.
TEST(RunnerFailures, WithoutCaptureTheCStreamsKeepTheirPlace) {
  SKIP_ON_WINDOWS(test_support::C_STREAMS_NOT_CAPTURED);
  const auto result = run({"--test-threads", "1", "--no-capture", "--exact", "c_stdio_prints_and_fails"});
  const std::string out = test_support::mask_times_and_ids(result.out);
  EXPECT_EQ(out.substr(0, out.find("\nfailures:")),
            "\nrunning 1 test\ntest c_stdio_prints_and_fails ... printf 1\ncout between\nputs\nfputs\nfwrite\n!\n"
            "printf from a thread it started\nFAILED\n");
  EXPECT_EQ(result.err.rfind("fprintf to stderr\n\nthread 'c_stdio_prints_and_fails' (", 0), 0u) << result.err;
}

TEST(RunnerFailures, OnlyTheFirstReportOfTheProcessCarriesTheNote) {
  const auto result = run({"--test-threads", "3", "check_", "print_and_fail"});
  EXPECT_EQ(occurrences(result.out, NOTE), 1u) << result.out;
  EXPECT_EQ(occurrences(result.out, " panicked at "), 3u) << result.out;
  EXPECT_TRUE(result.exited_with(101));
}

TEST(RunnerFailures, BacktraceStyles) {
  const std::string omitted =
      "note: Some details are omitted, run with `TESTRUN_BACKTRACE=full` for a verbose backtrace.\n";
  const std::regex frame_line("\n +[0-9]+: [^\n]+");
  const std::regex full_frame_line("\n +[0-9]+: 0x[0-9a-f]{16} - [^\n]+");
  struct Case {
    std::optional<std::string> value;
    bool frames;
    bool short_note;
  };
  for (const Case& c : {Case{std::nullopt, false, false}, Case{"0", false, false}, Case{"1", true, true},
                        Case{"yes", true, true}, Case{"", true, true}, Case{"full", true, false}}) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    const auto result = run({"--exact", "check_fails"}, {{"TESTRUN_BACKTRACE", c.value}});
    const std::string& out = result.out;
    EXPECT_EQ(occurrences(out, NOTE), c.frames ? 0u : 1u) << out;
    EXPECT_EQ(occurrences(out, "assertion failed: !stale\nstack backtrace:\n"), c.frames ? 1u : 0u) << out;
    EXPECT_EQ(occurrences(out, omitted), c.short_note ? 1u : 0u) << out;
    if (c.frames) {
      EXPECT_TRUE(std::regex_search(out, c.short_note ? frame_line : full_frame_line)) << out;
      // The frames are real: the check that failed is among them.
      EXPECT_NE(out.find("condition_failed"), std::string::npos) << out;
    }
  }
}

TEST(RunnerFailures, FailFastStopsAfterTheFirstFailure) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> unstable = {{"TESTRUN_UNSTABLE", "1"}};
  const auto sequential = run({"-Z", "unstable-options", "--fail-fast", "--test-threads", "1", "ff_"}, unstable);
  const std::string out = test_support::mask_times_and_ids(sequential.out);
  EXPECT_EQ(out.substr(0, out.find("\nfailures:")),
            "\nrunning 4 tests\ntest ff_1_pass ... ok\ntest ff_2_fail ... FAILED\n");
  EXPECT_NE(out.find("\nfailures:\n    ff_2_fail\n" + summary("FAILED", 1, 1, 0, 4)), std::string::npos) << out;
  EXPECT_EQ(sequential.err, "");
  EXPECT_TRUE(sequential.exited_with(101));

  // In parallel, tests still running are left alone and no consistency check fires.
  const auto parallel =
      run({"-Z", "unstable-options", "--fail-fast", "--test-threads", "2", "ff_", "slow_pass"}, unstable);
  EXPECT_NE(parallel.out.find("test ff_2_fail ... FAILED\n"), std::string::npos) << parallel.out;
  EXPECT_NE(parallel.out.find("\ntest result: FAILED. "), std::string::npos) << parallel.out;
  EXPECT_EQ(parallel.err, "");
  EXPECT_TRUE(parallel.exited_with(101));
}

TEST(RunnerFailures, EnsureTimeFailsSlowTests) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> unstable = {{"TESTRUN_UNSTABLE", "1"}};
  const auto reported = run({"-Z", "unstable-options", "--report-time", "--exact", "slow_pass"}, unstable);
  EXPECT_EQ(test_support::mask_times_and_ids(reported.out),
            "\nrunning 1 test\ntest slow_pass ... ok <{T}s>\n" + summary("ok", 1, 0, 0, 1));
  EXPECT_TRUE(reported.exited_with(0));

  const auto ensured = run({"-Z", "unstable-options", "--ensure-time", "--exact", "slow_pass"}, unstable);
  EXPECT_EQ(test_support::mask_times_and_ids(ensured.out),
            "\nrunning 1 test\ntest slow_pass ... FAILED (time limit exceeded) <{T}s>\n"
            "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    slow_pass\n" +
                summary("FAILED", 0, 1, 0, 1));
  EXPECT_TRUE(ensured.exited_with(101));

  auto relaxed = unstable;
  relaxed.emplace_back("TESTRUN_TIME_UNIT", "1000,2000");
  const auto within = run({"-Z", "unstable-options", "--ensure-time", "--exact", "slow_pass"}, relaxed);
  EXPECT_TRUE(within.exited_with(0)) << within.out;
}

// A thread that a test starts writes into the test's capture, its output and its panic
// report alike, while another test prints at the same time. (What a started thread writes
// through the C library is in CStandardLibraryOutputIsCaptured.)
TEST(RunnerFailures, ThreadsATestStartsWriteIntoItsCapture) {
  const auto result = run({"--test-threads", "2", "--show-output", "spawns_thread", "isolation_b"});
  const std::string out = test_support::mask_times_and_ids(result.out);
  EXPECT_NE(out.find("\n---- spawns_thread stdout ----\nfrom the helper thread\n"
                     "\nthread '<unnamed>' ({ID}) panicked at " +
                     position_of("(\"helper thread panic\")") + ":\nhelper thread panic\n" + NOTE + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(occurrences(out, "from the helper thread\n"), 1u) << out;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(0));
}

TEST(RunnerFailures, MinimumStackSetting) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizer runtimes enlarge thread stacks";
#endif
  struct Case {
    std::optional<std::string> value;
    std::string size;
  };
#ifdef _WIN32
  // Wine gives no thread a stack below 1 MiB: sizes above it show the setting there.
  const std::string small = "3145728", other = "4194304";
#else
  const std::string small = "65536", other = "131072";
#endif
  for (const Case& c : {Case{"+" + small, small}, Case{other, other}, Case{"64k", "2097152"}, Case{"-65536", "2097152"},
                        Case{"", "2097152"}, Case{std::nullopt, "2097152"}}) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    const auto result = run({"--exact", "--show-output", "stack_size"}, {{"TESTRUN_MIN_STACK", c.value}});
    EXPECT_NE(result.out.find("---- stack_size stdout ----\nstack size: " + c.size + "\n"), std::string::npos)
        << result.out;
  }
}

// A stack the system cannot give is never silently another one: a request it refuses as too
// large for its resources runs the test on the driver's thread ("would block"), any other
// refusal is the spawn-failure panic.
TEST(RunnerFailures, StackRequestsTheSystemCannotHonour) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizer runtimes enlarge thread stacks";
#endif
  const auto refused = run({"--exact", "--show-output", "stack_size"}, {{"TESTRUN_MIN_STACK", "18446744073709551615"}});
  EXPECT_TRUE(refused.exited_with(101)) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("failed to spawn thread to run test: "), std::string::npos) << refused.err;

  const std::string huge = "200000000000000";
  const auto inline_run = run({"--exact", "--show-output", "stack_size"}, {{"TESTRUN_MIN_STACK", huge}});
  EXPECT_TRUE(inline_run.exited_with(0)) << inline_run.out << inline_run.err;
  EXPECT_NE(inline_run.out.find("---- stack_size stdout ----\nstack size: "), std::string::npos) << inline_run.out;
  EXPECT_EQ(inline_run.out.find("stack size: " + huge), std::string::npos) << inline_run.out;
}

TEST(RunnerFailures, NonUnwindingPanicFlushesCaptureThenAborts) {
  const auto result = run({"--ignored", "--exact", "abort_non_unwinding"});
  EXPECT_TRUE(result.aborted) << "exit " << result.exit_code.value_or(-1);
  // The test's own output and its first report, then nothing more on standard output.
  EXPECT_EQ(test_support::mask_times_and_ids(result.out),
            "\nrunning 1 test\noutput before the abort\n\nthread 'abort_non_unwinding' ({ID}) panicked at " +
                position_of("(\"first panic\")") + ":\nfirst panic\n" + NOTE);
  // The second report is written in full style (the thread was already panicking).
  const std::string err = test_support::mask_times_and_ids(result.err);
  EXPECT_EQ(err.rfind("\nthread 'abort_non_unwinding' ({ID}) panicked at " + position_of("(\"panic during cleanup\")") +
                          ":\npanic during cleanup\nstack backtrace:\n",
                      0),
            0u)
      << err;
  EXPECT_TRUE(err.ends_with("\nthread caused non-unwinding panic. aborting.\n")) << err;
}

// std::terminate (here: an exception escaping a thread the test started) writes its message
// through the C streams and aborts: the test's captured output comes out first, then the
// message, as for a panic that cannot unwind.
TEST(RunnerFailures, TerminateFlushesCaptureThenItsMessage) {
  const auto result = run({"--ignored", "--exact", "abort_terminate"});
  EXPECT_TRUE(result.aborted) << "exit " << result.exit_code.value_or(-1);
  EXPECT_EQ(result.out, "\nrunning 1 test\noutput before terminate\n");
  EXPECT_EQ(result.err,
            "terminate called after throwing an instance of 'std::runtime_error'\n  what():  escaped a thread\n");
}

// Every thread gets the report: the test's own, named after it, and one that it starts with
// std::thread, which has no name of its own.
TEST(RunnerFailures, StackOverflowIsReportedAndEndsTheProcess) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizers handle stack overflows themselves";
#endif
  struct Case {
    std::string test;
    std::string thread;
  };
  for (const Case& c :
       {Case{"abort_stack_overflow", "abort_stack_overflow"}, Case{"abort_thread_stack_overflow", "<unknown>"}}) {
    const auto result = run({"--ignored", "--exact", c.test});
    EXPECT_EQ(test_support::mask_times_and_ids(result.err),
              "\nthread '" + c.thread + "' ({ID}) has overflowed its stack\n");
    // An abnormal end: a signal, or the fail-fast status on Windows.
    EXPECT_TRUE(result.aborted) << c.test;
#ifndef _WIN32
    EXPECT_FALSE(result.exit_code.has_value()) << c.test;
    EXPECT_TRUE(result.signal.has_value()) << c.test;
#endif
    // No capture flush: the test's output is lost with the process.
    EXPECT_EQ(result.out, "\nrunning 1 test\n") << c.test;
  }
}

TEST(RunnerFailures, ExitFromATestEndsTheRunAsAFailureNamingIt) {
  const auto result = run({"--ignored", "--exact", "abort_calls_exit"});
  EXPECT_TRUE(result.exited_with(101)) << "exit " << result.exit_code.value_or(-1);
  EXPECT_EQ(result.err, "error: test abort_calls_exit called exit() before the run finished\n");
  EXPECT_EQ(result.out.find("test result"), std::string::npos) << result.out;
}

TEST(RunnerFailures, EachTestStartsWithTheStreamsInTheirInitialState) {
  const auto result = run({"--ignored", "--test-threads", "1", "--show-output", "stream_state"});
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  EXPECT_NE(result.out.find("---- stream_state_seen stdout ----\n255 3.14159\n16\n"), std::string::npos) << result.out;
}

}  // namespace
