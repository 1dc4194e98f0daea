// Test bodies that redirect, reopen, rebuffer, re-orient or close the standard streams,
// make the console pipe non-blocking, start children and change the locale: every run ends
// with the true verdicts, each test's output in its own capture, and the reports on the
// console with locale-free numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/windows_skip.hpp"

namespace {

// The fixture program runs as a child process, and its exit status and output are judged from
// outside. run() starts it and collects both, then contains(), occurrences() and summary() search
// the text for what must or must not be there. Many cases name a group of fixture tests by a
// shared prefix, in which one test disturbs a stream and a later one shows whether it recovered.
// Several repeat the run with --show-output and --no-capture, because output takes a different
// route to the console in each mode.
const std::string EXE = STREAMS_FIXTURE_EXE;

// The folder is created if needed but never emptied, so what an earlier run left is still there;
// the locale test relies on this to build its locale only once.
std::filesystem::path scratch_dir() {
  const auto dir = std::filesystem::path(PROJECT_BINARY_DIR) / "e2e_scratch" / "hostile_streams";
  std::filesystem::create_directories(dir);
  return dir;
}

// One thread keeps the fixture's tests one after another: with more, "the next test" would mean
// nothing and outputs could interleave under --no-capture. Both parameters are taken by value
// because the shared settings are added to them here.
test_support::ChildResult run(std::vector<std::string> args, test_support::EnvOverrides env = {}) {
  test_support::ChildOptions options;
  env.emplace_back("STREAMS_FIXTURE_DIR", scratch_dir().string());
  options.env = std::move(env);
  args.insert(args.begin(), {"--test-threads", "1"});
  return test_support::run(EXE, args, options);
}

// Stops at the semicolon after the failures, so a match doesn't depend on what the line says next:
// summary(1, 1) gives "test result: FAILED. 1 passed; 1 failed;".
std::string summary(int passed, int failed) {
  return std::string("test result: ") + (failed == 0 ? "ok" : "FAILED") + ". " + std::to_string(passed) + " passed; " +
         std::to_string(failed) + " failed;";
}

bool contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// A test left std::cout pointing at a buffer its unwinding destroyed; the next one prints.
TEST(HostileStreams, ADeadCoutBufferIsReplacedBeforeTheNextTest) {
  for (const std::string mode : {"--show-output", "--no-capture"}) {
    const auto result = run({mode, "rdbuf_"});
    // One of the two tests is meant to fail, hence 101 here and summary(1, 1) below.
    EXPECT_TRUE(result.exited_with(101)) << mode << result.err;
    EXPECT_TRUE(contains(result.out, "test rdbuf_b_prints_afterwards ... ")) << result.out;
    EXPECT_TRUE(contains(result.out, "cout after the redirect\n")) << result.out;
    EXPECT_TRUE(contains(result.out, summary(1, 1))) << result.out;
    // Text sent to the redirected buffer must surface on neither stream, so both are searched as
    // one.
    EXPECT_EQ(occurrences(result.out + result.err, "into the local buffer"), 0U) << result.out;
  }
  // Only --show-output prints a section per test. The text expected there also proves that cout
  // and cerr share one capture, in the order they were written.
  const auto captured = run({"--show-output", "rdbuf_"});
  EXPECT_TRUE(contains(
      captured.out, "---- rdbuf_b_prints_afterwards stdout ----\ncout after the redirect\ncerr after the redirect\n"))
      << captured.out;
}

TEST(HostileStreams, ReopenedStandardStreamsWriteToTheirFilesAndComeBack) {
  SKIP_ON_WINDOWS(test_support::C_STREAMS_NOT_CAPTURED);
  const auto captured = run({"--show-output", "freopen_"});
  EXPECT_TRUE(captured.exited_with(0)) << captured.out << captured.err;
  EXPECT_TRUE(contains(captured.out, summary(3, 0))) << captured.out;
  EXPECT_TRUE(contains(
      captured.out, "---- freopen_b_prints_afterwards stdout ----\nprintf after the reopen\nstderr after the reopen\n"))
      << captured.out;
  // What the tests print to stderr belongs in their captures, which are shown on standard output,
  // so nothing may be left here.
  EXPECT_EQ(captured.err, "");

  // Without capture the two streams stay apart: the printf line is expected on standard output and
  // the stderr line on standard error.
  const auto plain = run({"--no-capture", "freopen_"});
  EXPECT_TRUE(plain.exited_with(0)) << plain.out << plain.err;
  EXPECT_TRUE(contains(plain.out, "printf after the reopen\n")) << plain.out;
  EXPECT_TRUE(contains(plain.err, "stderr after the reopen\n")) << plain.err;
  EXPECT_TRUE(contains(plain.out, summary(3, 0))) << plain.out;
  EXPECT_FALSE(contains(plain.out + plain.err, "into the file")) << plain.out;
}

// Wide output is not captured (README) but written, and the next test prints bytes again.
TEST(HostileStreams, WideOutputReachesStandardOutput) {
  SKIP_ON_WINDOWS(
      "standard output is in binary mode there, where the C runtime writes wide characters as UTF-16 "
      "(README, \"What capture covers\")");
  for (const std::string mode : {"--show-output", "--no-capture"}) {
    const auto result = run({mode, "--exact", "wide_a_to_stdout", "wide_b_bytes_afterwards"});
    EXPECT_TRUE(result.exited_with(0)) << mode << result.out << result.err;
    EXPECT_TRUE(contains(result.out, "fwprintf 8\nfputws to stdout\n!\n")) << mode << result.out;
    EXPECT_TRUE(contains(result.out, "printf after wide\n")) << mode << result.out;
  }
}

TEST(HostileStreams, WhatATestLeftBufferedLandsInItsOwnCapture) {
  SKIP_ON_WINDOWS(test_support::C_STREAMS_NOT_CAPTURED);
  const auto captured = run({"--show-output", "setvbuf_"});
  EXPECT_TRUE(captured.exited_with(0)) << captured.err;
  // One string spans both sections, so text flushed too late, into the second test's capture,
  // would break the match.
  EXPECT_TRUE(contains(captured.out,
                       "---- setvbuf_a_full_buffering stdout ----\nleft in the buffer\n\n"
                       "---- setvbuf_b_next_test stdout ----\nthe next test\n\n"))
      << captured.out;

  const auto plain = run({"--no-capture", "setvbuf_"});
  EXPECT_TRUE(plain.exited_with(0)) << plain.err;
  const auto left = plain.out.find("left in the buffer\n");
  const auto next = plain.out.find("test setvbuf_b_next_test");
  // Both positions must be checked against npos: it is the largest value, so a missing second line
  // would otherwise satisfy left < next.
  EXPECT_TRUE(left != std::string::npos && next != std::string::npos && left < next) << plain.out;
}

TEST(HostileStreams, ReportsSurviveATestThatClosesDescriptorOne) {
  const auto captured = run({"--show-output", "descriptor_"});
  EXPECT_TRUE(captured.exited_with(0)) << captured.out << captured.err;
  EXPECT_TRUE(contains(captured.out, "test descriptor_a_close_stdout_and_open_a_file ... ok\n")) << captured.out;
  EXPECT_TRUE(contains(captured.out, summary(2, 0))) << captured.out;
  // These bytes belong to the file opened in place of descriptor 1; seeing them here would mean
  // they reached the console.
  EXPECT_FALSE(contains(captured.out, "raw\n")) << captured.out;

  // Descriptor 1 is the console again once the test is over.
  const auto plain = run({"--no-capture", "descriptor_"});
  EXPECT_TRUE(plain.exited_with(0)) << plain.out << plain.err;
  EXPECT_TRUE(contains(plain.out, "printf after the close\n")) << plain.out;
  EXPECT_TRUE(contains(plain.out, summary(2, 0))) << plain.out;
}

TEST(HostileStreams, ANonBlockingStdoutDelaysTheReportButLosesNothing) {
  SKIP_ON_WINDOWS("a pipe made non-blocking by its reader is a POSIX setting");
  const auto result = run({"--show-output", "nonblocking_stdout"});
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  // 1024 lines of 1024 bytes, newline included, make 1 MiB, far more than a pipe holds by default
  // on Linux, so writes meet a full pipe. A line that lost even one byte would not be counted.
  EXPECT_EQ(occurrences(result.out, std::string(1023, 'x') + "\n"), 1024U);
  EXPECT_TRUE(contains(result.out, summary(1, 0)));
  EXPECT_EQ(result.err, "");
}

TEST(HostileStreams, ChildrenOfTestsGetTheDefaultSigpipe) {
  SKIP_ON_WINDOWS("SIGPIPE is a POSIX signal");
  // An ignored signal stays ignored across exec, so a child could inherit that from its parent.
  // The fixture's own body does the checking; only its verdict is seen here.
  const auto result = run({"child_gets_default_sigpipe"});
  EXPECT_TRUE(result.exited_with(0)) << result.out << result.err;
}

// A German locale built from the system's sources into the scratch folder.
TEST(HostileStreams, NumbersStayLocaleFreeAfterATestSetsTheLocale) {
  SKIP_ON_WINDOWS("the locale is built with glibc's localedef");
  const auto locales = scratch_dir() / "locales";
  std::filesystem::create_directories(locales);
  const auto german = locales / "de_DE.UTF-8";
  const std::string build = "localedef -i de_DE -f UTF-8 '" + german.string() + "' 2>/dev/null";
  // An existing locale folder skips the build. If localedef is absent or fails, the test is
  // skipped, since that says nothing about the runner.
  if (!std::filesystem::exists(german) && std::system(build.c_str()) != 0) {
    GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
  }
  const auto log = scratch_dir() / "locale.log";
  const auto result =
      run({"--report-time", "--logfile", log.string(), "--exact", "setlocale_decimal_comma", "setvbuf_b_next_test"},
          {{"LOCPATH", locales.string()}});
  EXPECT_TRUE(result.exited_with(0)) << result.out << result.err;
  // A digit on both sides catches "0,001s" but not a comma followed by a space in ordinary text.
  const std::regex comma("[0-9],[0-9]");
  EXPECT_FALSE(std::regex_search(result.out, comma)) << result.out;
  // Requiring the point and exact digit counts, as in "<0.001s>" here and "0.00s" in the summary,
  // also catches a time that is missing altogether, which the comma check would let pass.
  EXPECT_TRUE(std::regex_search(result.out, std::regex("test setvbuf_b_next_test \\.\\.\\. ok <[0-9]+\\.[0-9]{3}s>")))
      << result.out;
  EXPECT_TRUE(std::regex_search(result.out, std::regex("finished in [0-9]+\\.[0-9]{2}s"))) << result.out;
  // The log is written separately from the console, so its numbers are checked on their own, once
  // the child has ended.
  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(std::regex_search(logged, std::regex("ok setvbuf_b_next_test <[0-9]+\\.[0-9]{3}s>"))) << logged;
  EXPECT_FALSE(std::regex_search(logged, comma)) << logged;
}

}  // namespace
