// How the process ends when test code ends it, copies it, or fails before the runner starts:
// driven through consumer test files whose bodies do so on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/windows_skip.hpp"

namespace {

const std::string NOTE = "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";

test_support::ChildResult run(const std::string& exe, const std::vector<std::string>& args) {
  return test_support::run(exe, args);
}

// "{file}:{line}:{column}" of the first occurrence of needle in the source.
std::string position_of(const std::string& source, const std::string& needle) {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + source);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto column = line.find(needle); column != std::string::npos) {
      return source + ":" + std::to_string(number) + ":" + std::to_string(column + 1);
    }
  }
  ADD_FAILURE() << "not in " << source << ": " << needle;
  return {};
}

bool contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

TEST(ProcessEnd, APanicWhileStaticObjectsAreBuiltEndsWithItsReportAnd101) {
  const std::string source = "tests/fixtures/startup_panic_fixture_tests.cpp";
  const std::string expected = "\nthread 'main' ({ID}) panicked at " + position_of(source, "CHECK_EQ(answer, 42)") +
                               ":\nassertion `left == right` failed\n  left: 41\n right: 42\n" + NOTE +
                               "error: panicked before the run started, while static objects were built\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--list"}, {"--exact", "never_runs"}}) {
    const auto result = run(STARTUP_PANIC_EXE, args);
    EXPECT_TRUE(result.exited_with(101)) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test_support::mask_times_and_ids(result.err), expected);
  }
}

TEST(ProcessEnd, QuickExitInABodyEndsTheRunWith101NamingTheTest) {
#if defined(_WIN32) && !defined(_UCRT)
  GTEST_SKIP() << "MinGW's msvcrt has no quick_exit for a test to call";
#endif
  const auto result = run(PROCESS_END_EXE, {"--ignored", "--exact", "quick_exits"});
  EXPECT_TRUE(result.exited_with(101));
  EXPECT_EQ(result.err, "error: test quick_exits called quick_exit() before the run finished\n");
}

TEST(ProcessEnd, AForkedChildIsAProcessOfItsOwn) {
  SKIP_ON_WINDOWS(test_support::NO_TERMINAL_FOR_A_CHILD);
  // The bodies check the children's statuses: exit(7) stays 7, a child that returns into
  // the runner ends with 0, or 101 when its copy of the body failed.
  // LeakSanitizer, where it is built in, cannot stop the parent's other threads in a copy of
  // the process and reports their memory as leaked, failing the copy's own exit(7).
  test_support::ChildOptions options;
  options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  const auto result = test_support::run(PROCESS_END_EXE, {"forked_child"}, options);
  EXPECT_TRUE(result.exited_with(0)) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "test result: ok. 2 passed; 0 failed;")) << result.out;
  // The children's output goes where they print, not into a copy of the capture.
  EXPECT_TRUE(contains(result.out, "printf of the forked child\n")) << result.out;
  EXPECT_TRUE(contains(result.out, "cout of the forked child\n")) << result.out;
  EXPECT_FALSE(contains(result.out, "the parent goes on")) << "the parent's output is captured as before";
  // A child goes no further than the body: it reports no test, and the failing one's panic
  // report reaches standard error with the test's name intact.
  EXPECT_EQ(result.out.find("running 2 tests"), result.out.rfind("running 2 tests")) << result.out;
  EXPECT_TRUE(contains(test_support::mask_times_and_ids(result.err),
                       "\nthread 'forked_child_returns_into_the_runner' ({ID}) panicked at "))
      << result.err;
  EXPECT_TRUE(contains(result.err, "assertion failed: 1 + 1 == 3\n")) << result.err;
  EXPECT_FALSE(contains(result.err, "error:")) << result.err;
  EXPECT_EQ(result.err.find('\0'), std::string::npos);
}

TEST(ProcessEnd, AFailingRunStillWritesCoverageAndChecksForLeaks) {
  // The package test proves it there with GCC's real coverage runtime.
  SKIP_ON_WINDOWS(
      "a stand-in in the executable's own object does not replace the runner's weak default in a MinGW link");
  // A failing run that returns from main leaves both to the runtimes' own exit handlers; one
  // that leaves a worker running ends with a status of its own and calls them itself.
  const auto result = run(PROCESS_END_EXE, {"--include-ignored", "--exact", "fails", "outlasts_fail_fast",
                                            "--fail-fast", "--test-threads", "2"});
  EXPECT_TRUE(result.exited_with(101)) << "the status stays the run's";
  EXPECT_TRUE(contains(result.err, "stand-in: coverage data written\n")) << result.err;
#if !defined(__SANITIZE_ADDRESS__)
  // Builds with AddressSanitizer have the real leak checker, which reports nothing here.
  EXPECT_TRUE(contains(result.err, "stand-in: leaks checked\n")) << result.err;
#endif
}

}  // namespace

namespace {

// A consumer's own main() gets the run's status back and returns it, its static objects
// destroyed as main returns; a run that leaves a worker running (fail-fast) ends the process
// before main could return, so nothing is destroyed under that worker; so does every run
// under a leak checker, whose own check at exit would replace the run's status.
TEST(OwnMain, GetsTheStatusBackUnlessWorkersStillRunOrALeakCheckerWould) {
#if defined(__SANITIZE_ADDRESS__)
  // LeakSanitizer's own check at exit would replace the status: the runner ends the process.
  constexpr bool returns = false;
#else
  constexpr bool returns = true;
#endif
  const struct {
    std::vector<std::string> args;
    int status;
    bool main_returns;
  } cases[] = {
      {{"--exact", "passes"}, 0, returns},
      {{"--exact", "fails", "passes"}, 101, returns},
      {{"--exact", "passes", "--no-such-option"}, 101, returns},
      {{"--fail-fast", "--test-threads", "3"}, 101, false},
  };
  for (const auto& c : cases) {
    const auto result = run(OWN_MAIN_EXE, c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(result.exited_with(c.status)) << result.err;
    EXPECT_EQ(contains(result.out, "main got " + std::to_string(c.status) + "\n"), c.main_returns) << result.out;
    EXPECT_EQ(contains(result.err, "static destructors ran\n"), c.main_returns) << result.err;
  }
}

}  // namespace
