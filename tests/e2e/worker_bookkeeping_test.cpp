// What a run does when test bodies end their own thread or exhaust memory: every test still
// gets a true verdict, the run finishes and nothing waits forever.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"

namespace {

// Runs a separate fixture executable through run() and judges it only by its exit status, standard
// output and standard error. Each test asserts first that the child did not time out, because the
// text and status of a killed child prove nothing about its verdicts. The tests differ in how they
// select from the fixture's four tests, and the counts in the expected summary lines follow from
// that selection.
const std::string EXE = WORKER_FIXTURE_EXE;

test_support::ChildResult run(const std::vector<std::string>& args) {
  test_support::ChildOptions options;
  // A run that hangs fails here rather than stalling the suite.
  options.timeout = std::chrono::seconds(60);
  return test_support::run(EXE, args, options);
}

TEST(WorkerBookkeeping, AThreadThatExitsFailsItsTestAndTheRunGoesOn) {
  // The filters match parts of names, so "thread_exits" also selects
  // thread_exits_where_a_panic_is_expected: three tests run and one is filtered out. A single test
  // thread keeps the order fixed, which the comparison of the whole output needs.
  const auto result = run({"thread_exits", "passes_after_them", "--test-threads", "1"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited_with(101)) << result.err;
  EXPECT_FALSE(result.aborted) << result.err;
  const std::string out = test_support::mask_times_and_ids(result.out);
  EXPECT_EQ(out,
            "\nrunning 3 tests\n"
            "test passes_after_them ... ok\n"
            "test thread_exits ... FAILED\n"
            "test thread_exits_where_a_panic_is_expected - should panic ... FAILED\n"
            "\nfailures:\n\n"
            "---- thread_exits stdout ----\n"
            "printed before the thread exits\n"
            "note: the test's thread exited\n"
            "---- thread_exits_where_a_panic_is_expected stdout ----\n"
            "note: the test's thread exited\n"
            "\nfailures:\n"
            "    thread_exits\n"
            "    thread_exits_where_a_panic_is_expected\n"
            "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 1 filtered out; finished in {T}s\n\n");
  EXPECT_EQ(result.err, "");
}

TEST(WorkerBookkeeping, ThreadsThatExitInParallelAllGetTheirVerdicts) {
  // Without a filter all four tests count: 1 passed, 2 failed, 1 ignored. Three threads may finish
  // in any order, so only the summary is compared.
  const auto result = run({"--test-threads", "3"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited_with(101)) << result.err;
  EXPECT_NE(result.out.find("test result: FAILED. 1 passed; 2 failed; 1 ignored;"), std::string::npos) << result.out;
}

TEST(WorkerBookkeeping, OutputPastTheMemoryLimitFailsTheTestAndTheRunEnds) {
  const auto result = run({"prints_past_the_memory_limit", "--exact", "--ignored"});
  ASSERT_FALSE(result.timed_out) << "the run hung";
  // This must come before the verdict checks, which hold only where the fixture could limit its
  // memory.
  if (result.out.find("no address-space limit here") != std::string::npos) {
    GTEST_SKIP() << "no address-space limit on this system";
  }
  EXPECT_TRUE(result.exited_with(101)) << result.err;
  EXPECT_FALSE(result.aborted) << result.err;
  EXPECT_NE(result.out.find("test prints_past_the_memory_limit ... FAILED\n"), std::string::npos);
  // The kept output is whole lines from the start, and the note says what happened.
  const std::string section =
      "---- prints_past_the_memory_limit stdout ----\n" + std::string((1 << 20) - 1, 'x') + "\nand";
  // The section holds 1,048,575 x's and a newline, 1,048,576 bytes in all, followed directly by
  // "and"; a first line cut short would not match.
  EXPECT_NE(result.out.find(section), std::string::npos);
  EXPECT_NE(result.out.find("\nnote: the capture ran out of memory: only the first "), std::string::npos);
  const std::string end =
      "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 3 filtered out; finished in ";
  // A failure shows just the last 300 bytes of a very long output; the size check keeps the
  // subtraction from wrapping below zero when the output is shorter.
  EXPECT_NE(result.out.find(end), std::string::npos)
      << result.out.substr(result.out.size() > 300 ? result.out.size() - 300 : 0);
}

}  // namespace
