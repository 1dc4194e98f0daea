// What the runner does when a test body crashes, overflows its stack with large frames,
// fails a check on the smallest stack with backtraces on, or ends the process midway: the
// crash names its test, the overflow is always reported, the report fits, and the build
// farm's JUnit file is always a whole document of what finished.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/consumer.hpp"
#include "test_support/files.hpp"
#include "test_support/windows_skip.hpp"

namespace {

const std::string EXE = HOSTILE_TESTS_EXE;

test_support::ChildResult run(const std::vector<std::string>& args, test_support::EnvOverrides env = {},
                              std::string stdout_path = {}) {
  test_support::ChildOptions options;
  options.env = std::move(env);
  options.stdout_path = std::move(stdout_path);
  return test_support::run(EXE, args, options);
}

// How a crash ends the process: by its signal, or with the exception's status on Windows.
struct Crash {
  std::string test;
  std::string cause;
  int status;
};

std::vector<Crash> crashes() {
#ifdef _WIN32
  return {{"crash_SIGSEGV", "EXCEPTION_ACCESS_VIOLATION", static_cast<int>(0xC0000005U)},
          {"crash_SIGFPE", "EXCEPTION_INT_DIVIDE_BY_ZERO", static_cast<int>(0xC0000094U)},
          {"crash_SIGILL", "EXCEPTION_ILLEGAL_INSTRUCTION", static_cast<int>(0xC000001DU)}};
#else
  return {{"crash_SIGSEGV", "SIGSEGV", SIGSEGV},
          {"crash_SIGFPE", "SIGFPE", SIGFPE},
          {"crash_SIGILL", "SIGILL", SIGILL},
          {"crash_SIGBUS", "SIGBUS", SIGBUS}};
#endif
}

void expect_ended_as(const test_support::ChildResult& result, int status, const std::string& what) {
#ifdef _WIN32
  EXPECT_EQ(result.exit_code, std::optional<int>(status)) << what;
#else
  EXPECT_FALSE(result.exit_code.has_value()) << what << " exited " << result.exit_code.value_or(-1);
  EXPECT_EQ(result.signal, std::optional<int>(status)) << what;
#endif
}

// In a parallel run as alone: the test's captured output comes out, then the line naming
// its thread and the crash, and the process ends as the crash would have ended it.
TEST(HostileBodies, CrashNamesTheTestAfterItsOutput) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizers handle crashes themselves";
#endif
  for (const Crash& crash : crashes()) {
    for (const char* threads : {"1", "2"}) {
      SCOPED_TRACE(crash.test + " on " + threads + " threads");
      const auto result = run({"--ignored", "--exact", "--test-threads", threads, crash.test});
      EXPECT_EQ(result.out, "\nrunning 1 test\n" +
                                std::string(threads[0] == '1' ? "test " + crash.test + " ... " : "") +
                                "output before the crash\n");
      EXPECT_EQ(test_support::mask(result.err, "\\([0-9]+\\) crashed", "({ID}) crashed"),
                "\nthread '" + crash.test + "' ({ID}) crashed: " + crash.cause + "\n");
      expect_ended_as(result, crash.status, crash.test);
    }
  }
}

// Frames of 64 KiB land well beyond a one-page guard: every run still reports the overflow.
TEST(HostileBodies, LargeFramesStillReportTheOverflow) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizers handle stack overflows themselves";
#endif
  for (int attempt = 0; attempt < 10; ++attempt) {
    const auto result = run({"--ignored", "--exact", "overflow_with_large_frames"});
    EXPECT_EQ(test_support::mask_times_and_ids(result.err),
              "\nthread 'overflow_with_large_frames' ({ID}) has overflowed its stack\n")
        << "attempt " << attempt;
    EXPECT_TRUE(result.aborted) << "attempt " << attempt;
  }
}

// The smallest stacks a test may ask for still hold a failed check's report with its
// backtrace; the overflow message would blame the test for the runner's own report.
TEST(HostileBodies, BacktraceFitsTheSmallestStack) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's frames are several times larger: the test's own body needs more than
  // the smallest stack there.
  const std::initializer_list<const char*> stacks = {"32768"};
#else
  const std::initializer_list<const char*> stacks = {"16384", "32768"};
#endif
  for (const char* stack : stacks) {
    for (const char* style : {"1", "full"}) {
      SCOPED_TRACE(std::string(stack) + " bytes, TESTRUN_BACKTRACE=" + style);
      const auto result = run({"--exact", "2_fails"}, {{"TESTRUN_MIN_STACK", stack}, {"TESTRUN_BACKTRACE", style}});
      EXPECT_TRUE(result.exited_with(101)) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find("output of a failing test\n\nthread '2_fails' ("), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("\nassertion failed: holds\nstack backtrace:\n   0: "), std::string::npos)
          << result.out;
      // Named frames; the short form starts at the test's body, past the panic machinery.
      EXPECT_NE(result.out.find("fail_a_check()"), std::string::npos) << result.out;
      const bool machinery_shown = result.out.find("write_panic_report") != std::string::npos;
      EXPECT_EQ(machinery_shown, std::string(style) == "full") << result.out;
      EXPECT_NE(result.out.find("\ntest result: FAILED. 0 passed; 1 failed;"), std::string::npos) << result.out;
    }
  }
}

// How a run can be cut short after two tests have finished, and the cause the build farm's
// file names.
struct CutShort {
  std::string test;
  std::string cause;
};

std::vector<CutShort> cut_shorts() {
  std::vector<CutShort> ends = {{"3_ends_by_abort", "SIGABRT"},
                                {"3_ends_by_SIGABRT", "SIGABRT"},
                                {"3_ends_by_exit", "exit()"},
#ifdef _WIN32
                                {"3_ends_by_crash", "EXCEPTION_ACCESS_VIOLATION"}};
#else
                                {"3_ends_by_crash", "SIGSEGV"}, {"3_ends_by_SIGTERM", "SIGTERM"},
                                {"3_ends_by_SIGINT", "SIGINT"}, {"3_ends_by_SIGHUP", "SIGHUP"}};
#endif
  return ends;
}

void expect_cut_short_document(const std::filesystem::path& xml, const std::string& cause, int finished, int total) {
  EXPECT_FALSE(std::filesystem::exists(xml.string() + ".incomplete"));
  ASSERT_TRUE(std::filesystem::exists(xml));
  const std::string document = test_support::read_file(xml);
  const std::string counts = " tests=\"" + std::to_string(finished + 1) + "\" failures=\"" +
                             std::to_string(finished == 2 ? 1 : 0) + "\" errors=\"1\"";
  const std::string expected_start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites" + counts +
                                     "><testsuite name=\"test\" package=\"test\" id=\"0\"" + counts + " skipped=\"0\">";
  EXPECT_EQ(document.substr(0, expected_start.size()), expected_start) << document;
  if (finished == 2) {
    EXPECT_TRUE(
        std::regex_search(document, std::regex("<testcase classname=\"root\" name=\"1_passes\" time=\"[0-9.]+\"/>")))
        << document;
    EXPECT_TRUE(std::regex_search(
        document,
        std::regex("<testcase classname=\"root\" name=\"2_fails\" time=\"[0-9.]+\"><failure message=\"[^\"]+\" "
                   "type=\"assert\">[^<]+</failure><system-out><!\\[CDATA\\[output of a failing test\\]\\]>&#xA;")))
        << document;
  }
  const std::string message =
      "run cut short by " + cause + " after " + std::to_string(finished) + " of " + std::to_string(total) + " tests";
  const std::string expected_end =
      "<testcase classname=\"testrun\" name=\"run cut short\" time=\"0\"><error message=\"" + message + "\" type=\"" +
      cause + "\">" + message + "</error></testcase><system-out/><system-err/></testsuite></testsuites>\n";
  ASSERT_GE(document.size(), expected_end.size());
  EXPECT_EQ(document.substr(document.size() - expected_end.size()), expected_end) << document;
#ifndef _WIN32
  // xmllint is a Linux program: under Wine the Linux build's identical bytes stand for it.
  const auto parsed = test_support::run_consumer("xmllint", {"--noout", "-"}, document);
  EXPECT_EQ(parsed.status, 0) << parsed.err << document;
  const std::filesystem::path schema = PROJECT_SOURCE_DIR "/../shared/schemas/junit-10.xsd";
  if (std::filesystem::exists(schema)) {
    const auto valid = test_support::run_consumer("xmllint", {"--noout", "--schema", schema.string(), "-"}, document);
    EXPECT_EQ(valid.status, 0) << valid.err << document;
  }
#endif
}

// A fatal signal, an abort, exit() or a crash in the third test: the file at the path is a
// whole document with the first two results and an error saying the run was cut short, in
// place of the stale report an earlier run left there.
TEST(HostileBodies, JunitFileOfACutShortRunHoldsWhatFinished) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizers handle crashes themselves";
#endif
  const auto dir = test_support::scratch_dir("hostile-junit");
  for (const CutShort& end : cut_shorts()) {
    SCOPED_TRACE(end.test);
    const auto xml = dir / (end.test + ".xml");
    test_support::write_file(xml, "<stale/>");
    const auto result = run({"--include-ignored", "--test-threads", "1", "--exact", "1_passes", "2_fails", end.test},
                            {{"XML_OUTPUT_FILE", xml.string()}});
    EXPECT_FALSE(result.exited_with(0)) << result.err;
    expect_cut_short_document(xml, end.cause, 2, 3);
  }
}

// Standard output that fails stops the run with an I/O error; the file still says so.
TEST(HostileBodies, JunitFileOfARunStoppedByAnIoErrorIsWhole) {
  SKIP_ON_WINDOWS(
      "Windows has no /dev/full; the staged file's fatal-end path is covered by "
      "HostileBodies.JunitFileOfACutShortRunHoldsWhatFinished");
  const auto dir = test_support::scratch_dir("hostile-junit-io");
  const auto xml = dir / "test.xml";
  const auto result = run({"--exact", "1_passes", "2_fails"}, {{"XML_OUTPUT_FILE", xml.string()}}, "/dev/full");
  EXPECT_TRUE(result.exited_with(101));
  EXPECT_EQ(result.err.rfind("error: io error when listing tests: ", 0), 0U) << result.err;
  expect_cut_short_document(xml, "an I/O error", 0, 0);
}

// A run that ends on its own leaves the whole document at the path and nothing beside it.
TEST(HostileBodies, JunitFileOfAFinishedRunReplacesTheStaleOne) {
  const auto dir = test_support::scratch_dir("hostile-junit-done");
  const auto xml = dir / "test.xml";
  test_support::write_file(xml, "<stale/>");
  const auto result = run({"--exact", "1_passes", "2_fails"}, {{"XML_OUTPUT_FILE", xml.string()}});
  EXPECT_TRUE(result.exited_with(101));
  EXPECT_FALSE(std::filesystem::exists(xml.string() + ".incomplete"));
  const std::string document = test_support::read_file(xml);
  EXPECT_TRUE(
      std::regex_search(document, std::regex("^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?><testsuites tests=\"2\" "
                                             "failures=\"1\" errors=\"0\" time=\"[0-9.]+\"><testsuite name=\"test\" "
                                             "package=\"test\" id=\"0\" tests=\"2\" failures=\"1\" errors=\"0\" "
                                             "time=\"[0-9.]+\" skipped=\"0\">")))
      << document;
  EXPECT_EQ(document.find("cut short"), std::string::npos) << document;
}

// Two fatal ends at the same moment: two signals, or an abort and a crash on two threads.
// The first wins: the file is the one whole document that names it, nothing is left beside
// it, only it is reported as a crash, and the process dies of it.
TEST(HostileBodies, TheFirstOfTwoFatalEndsWins) {
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizers handle crashes themselves";
#endif
  struct Ending {
    std::string cause;
    int status;
  };
  struct Race {
    std::vector<std::string> args;
    std::vector<Ending> endings;
    int finished, total;
  };
#ifdef _WIN32
  const Ending aborted{"SIGABRT", 3};
  const Ending crashed{"EXCEPTION_INT_DIVIDE_BY_ZERO", static_cast<int>(0xC0000094U)};
#else
  const Ending aborted{"SIGABRT", SIGABRT};
  const Ending crashed{"SIGFPE", SIGFPE};
#endif
  std::vector<Race> races = {
      {{"--test-threads", "2", "--exact", "4_aborts_at_once", "4_crashes_at_once"}, {aborted, crashed}, 0, 2}};
#ifndef _WIN32
  races.push_back({{"--test-threads", "1", "--exact", "1_passes", "2_fails", "3_ends_by_two_signals"},
                   {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}},
                   2,
                   3});
#endif
  const auto dir = test_support::scratch_dir("hostile-two-ends");
  const std::regex named_cause("run cut short by ([A-Za-z_]+) after");
  for (const Race& race : races) {
    SCOPED_TRACE(race.args.back());
    for (int attempt = 0; attempt < 10; ++attempt) {
      const auto xml = dir / ("test" + std::to_string(attempt) + ".xml");
      std::vector<std::string> args{"--include-ignored"};
      args.insert(args.end(), race.args.begin(), race.args.end());
      const auto result = run(args, {{"XML_OUTPUT_FILE", xml.string()}});
      ASSERT_TRUE(std::filesystem::exists(xml)) << "attempt " << attempt << ": " << result.err;
      const std::string document = test_support::read_file(xml);
      std::smatch match;
      ASSERT_TRUE(std::regex_search(document, match, named_cause)) << document;
      const std::string cause = match[1];
      const Ending* ending = nullptr;
      for (const Ending& candidate : race.endings) {
        if (candidate.cause == cause) ending = &candidate;
      }
      ASSERT_NE(ending, nullptr) << cause;
      expect_cut_short_document(xml, cause, race.finished, race.total);
      expect_ended_as(result, ending->status, "attempt " + std::to_string(attempt) + " named " + cause);
      EXPECT_EQ(result.err.find("crashed: " + crashed.cause) != std::string::npos, cause == crashed.cause)
          << result.err;
    }
  }
}

}  // namespace
